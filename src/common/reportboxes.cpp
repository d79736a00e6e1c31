/*
 * Reads, checks and rewrites the report boxes of any window by object name. reportFieldFromBoxes
 * turns one layout field into its stored text: it picks the box text, or the field's `otherwise`
 * while its option is off, then hands it to reportFieldValue to fill. checkReportBoxes walks
 * reportChecks() in table order and stops at the first failure with its message and focus. Date
 * checks rewrite their boxes as they pass, so even a failed run can leave earlier dates changed.
 * confirmReportSave asks its question only after every check has passed.
 */
#include "common/reportboxes.h"

#include "common/procedures.h"
#include "common/programstate.h"
#include "platform/ui/clock.h"
#include "platform/ui/messages.h"
#include "platform/ui/windowsetup.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

void setReportBoxText(QWidget* window, const QString& name, const QString& text)
{
    QObject* box = window ? window->findChild<QObject*>(name) : nullptr;
    // Only a line edit or an editable combo box is set; any other widget of that name, or none at
    // all, is left as it was.
    if (auto* edit = qobject_cast<QLineEdit*>(box)) {
        edit->setText(text);
        // The cursor goes back to 0 so a text longer than the box shows its start rather than its
        // end.
        edit->setCursorPosition(0);
    } else if (auto* combo = qobject_cast<QComboBox*>(box); combo && combo->isEditable()) {
        combo->setEditText(text);
        combo->lineEdit()->setCursorPosition(0);
    }
}

bool reportOptionSelected(const QWidget* window, const QString& name)
{
    const auto* option = window ? window->findChild<const QAbstractButton*>(name) : nullptr;
    // A missing button, or a null window, reads as not selected.
    return option && option->isChecked();
}

QString reportFieldFromBoxes(const ReportRecordField& f, const QWidget* window, ReportProgram program)
{
    // A field with no box, such as a group code, is valued from empty text; for a Constant field
    // that gives its constant.
    if (f.box.isEmpty())
        return reportFieldValue(f, QString());
    const bool tedora = program == ReportProgram::Tedora;
    const bool selected = f.option.isEmpty() || reportOptionSelected(window, f.option);
    // For the termination reason with Option3 off, Tedora stores lineUnselected " " unfilled,
    // while Fiscora stores `otherwise` "0", zero-filled to width 1.
    if (!selected)
        return tedora && f.lineUnselected ? *f.lineUnselected : reportFieldValue(f, f.otherwise);
    QString text = controlText(window, f.box);
    if (tedora && !f.lineChoices.isEmpty()) {
        // The box opens holding a blank, so a typed digit comes with one.
        text = TrimBlanks(text);
        // Any text outside lineChoices becomes `otherwise`; for the reason field a "5" is stored
        // as "0".
        if (!f.lineChoices.contains(text))
            text = f.otherwise;
    }
    return reportFieldValue(f, text);
}

namespace
{

bool blank(const QWidget* window, const QString& box)
{
    return isBlankText(controlText(window, box));
}

} // namespace

bool checkReportBoxes(ProgramState& state, QWidget* window, ReportProgram program)
{
    Messages& messages = state.messages();
    // The lambda returns false so each failing case can return it at once; focus moves only when a
    // widget of that name exists.
    auto stop = [&](const QString& text, const QString& box) {
        messages.inform(text);
        if (auto* focus = window->findChild<QWidget*>(box))
            focus->setFocus(Qt::OtherFocusReason);
        return false;
    };
    using T = ReportCheck::Test;
    for (const ReportCheck& c : reportChecks()) {
        if (c.fiscoraOnly && program != ReportProgram::Fiscora)
            continue;
        // Receives CheckDate's rewritten date; declared per check so no date carries over from an
        // earlier step.
        QString date;
        switch (c.test) {
        case T::NotBoth:
            if (!blank(window, c.box) && !blank(window, c.other))
                return stop(c.message, c.box);
            break;
        case T::Either:
            if (blank(window, c.box) && blank(window, c.other))
                return stop(c.message, c.box);
            break;
        case T::Filled:
            if (blank(window, c.box))
                return stop(c.message, c.box);
            break;
        case T::Technician:
            if (blank(window, c.box)) {
                // A combo box means the technician is picked from a list, so `message` is used;
                // any other widget gets `typedMessage`.
                const bool picked = qobject_cast<const QComboBox*>(window->findChild<const QWidget*>(c.box));
                return stop(picked ? c.message : c.typedMessage, c.box);
            }
            break;
        case T::Date:
            if (CheckDate(messages, controlText(window, c.box), date) != 0)
                return stop(c.message, c.box);
            setReportBoxText(window, c.box, date);
            break;
        case T::DateOrEmpty:
            // The result is ignored and the box takes whatever CheckDate left in `date`, so the
            // save goes on.
            CheckDate(messages, controlText(window, c.box), date);
            setReportBoxText(window, c.box, date);
            break;
        case T::DateOrToday:
            if (CheckDate(messages, controlText(window, c.box), date) != 0) {
                // Today's first 10 characters are written into the box and read again; if even
                // that fails, the save stops with no message and no focus.
                setReportBoxText(window, c.box, state.clock().shortDate().left(10));
                if (CheckDate(messages, controlText(window, c.box), date) != 0)
                    return false;
            }
            setReportBoxText(window, c.box, date);
            break;
        }
    }
    return true;
}

bool confirmReportSave(ProgramState& state, QWidget* window, ReportProgram program)
{
    // Short-circuit: the question is asked only when every check has passed.
    return checkReportBoxes(state, window, program) &&
           state.messages().ask(QStringLiteral("Данните ще бъдат записани. Сигурни ли сте?"));
}
