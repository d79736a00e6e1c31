// The report record's one table read by both programs: Tedora's line
// columns follow from the widths, and the few places where the programs
// differ (the reason, the boxes only Fiscora has) hold for each program.
#include "common/programstate.h"
#include "common/reportboxes.h"
#include "common/reportlayout.h"
#include "platform/ui/clock.h"
#include "support/testbase.h"

#include <QRadioButton>

#include <gtest/gtest.h>

namespace
{

// A window with every box of the record, all text boxes, and the three events.
class Boxes : public QWidget
{
public:
    // Creates one line edit for each distinct box name in the record layout and in the checks. It
    // also adds three radio buttons that the report code finds by the names Option1 to Option3.
    Boxes()
    {
        for (const ReportRecordField& f : reportRecordLayout())
            addBox(f.box);
        for (const ReportCheck& c : reportChecks())
            addBox(c.box);
        for (const char* name : {"Option1", "Option2", "Option3"})
            (new QRadioButton(this))->setObjectName(QString::fromLatin1(name));
    }
    // Lookups go by object name, so every name the tests pass must be one the two tables list.
    void set(const QString& box, const QString& text) { findChild<QLineEdit*>(box)->setText(text); }
    QString get(const QString& box) const { return findChild<QLineEdit*>(box)->text(); }

private:
    // Skips empty names, and names already added, so a box listed in both tables gets only one
    // line edit.
    void addBox(const QString& name)
    {
        if (!name.isEmpty() && !findChild<QLineEdit*>(name))
            (new QLineEdit(this))->setObjectName(name);
    }
};

// Positions are columns within a field's own line, so tel_o, uprav and tel_s can all be 128.
// data_log and tx1 both have position 0.
TEST(ReportRecordLines, ColumnsAndLengthsFollowFromTheWidths)
{
    const struct {
        const char* field;
        int position;
    } cases[] = {
        {"id1", 1},      {"dan_nmb", 3},  {"egn", 13},      {"bulst", 23},    {"town_f", 53},
        {"adres_f", 78}, {"uprav", 128},  {"tel_o", 128},   {"cru", 33},      {"data_sv", 9},
        {"nmb_fp", 11},  {"tel_s", 128},  {"data_svid", 3}, {"data_dog", 13}, {"data_prekr", 23},
        {"prekr_p", 33}, {"data_log", 0}, {"tx1", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reportRecordField(QString::fromLatin1(c.field)).position, c.position) << c.field;

    // One length for each line from 1 to kReportLineCount, so the array needs as many entries as
    // there are lines. Each line's field is named "id" plus its number.
    const int lengths[] = {31, 177, 142, 27, 62, 242, 18, 18, 142, 52, 33};
    for (int line = 1; line <= kReportLineCount; ++line) {
        EXPECT_EQ(reportLineLength(line), lengths[line - 1]) << line;
        EXPECT_EQ(reportLineFieldName(line), QStringLiteral("id%1").arg(line));
    }
    EXPECT_EQ(reportLineLength(12), 0); // the contract group stays out of the lines
    EXPECT_EQ(reportLineFieldName(12), QString());
}

// For prekr_p, Fiscora writes the reason's leading digit when Option3 is checked, or "0" for an
// empty reason or another option. Tedora writes "3" only for a reason of 3, "0" for other reasons,
// and a blank unless Option3 is checked. The three date slots copy s_data only when the slot's
// option is the checked one. Otherwise they get ten blanks, in both programs.
TEST(ReportRecordBoxes, EachProgramStoresTheEventAndTheReasonItsWay)
{
    const struct {
        const char* option;
        QString reason;
        const char* fiscora; // prekr_p
        const char* tedora;  // the reason character of line 11
    } cases[] = {
        {"Option1", "2 - Загубване на ФУ", "0", " "},
        {"Option2", "3", "0", " "},
        {"Option3", "2 - Загубване на ФУ", "2", "0"},
        {"Option3", "  3", "3", "3"},
        {"Option3", "7", "7", "0"},
        {"Option3", "", "0", "0"},
    };
    const ReportRecordField& reason = reportRecordField("prekr_p");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " '" + c.reason.toStdString() + "'");
        Boxes boxes;
        boxes.findChild<QRadioButton*>(c.option)->setChecked(true);
        boxes.set("s_reason", c.reason);
        boxes.set("s_data", "05.03.2026");
        EXPECT_EQ(reportFieldFromBoxes(reason, &boxes, ReportProgram::Fiscora), c.fiscora);
        EXPECT_EQ(reportFieldFromBoxes(reason, &boxes, ReportProgram::Tedora), c.tedora);
        for (ReportProgram program : {ReportProgram::Fiscora, ReportProgram::Tedora})
            for (const char* slot : {"data_svid", "data_dog", "data_prekr"}) {
                const ReportRecordField& f = reportRecordField(slot);
                EXPECT_EQ(reportFieldFromBoxes(f, &boxes, program),
                          f.option == c.option ? "05.03.2026" : QString(10, ' '))
                    << slot;
            }
    }
}

// With every box filled, Fiscora stops at the blank directorate address with its message, before
// any date is rewritten. Tedora passes over that box and the contract dates, asks to confirm, and
// rewrites both dates in dd.MM.yyyy form.
TEST(ReportChecks, TedoraPassesOverTheBoxesOnlyFiscoraHas)
{
    ScriptedMessages messages;
    Clock clock;
    // Fixing today makes any date check against the clock give the same result on every run.
    clock.setToday(QDate(2026, 12, 12));
    ProgramState state(QString(), messages, clock);
    for (ReportProgram program : {ReportProgram::Fiscora, ReportProgram::Tedora}) {
        Boxes boxes;
        for (const ReportCheck& c : reportChecks())
            boxes.set(c.box, "x");
        boxes.set("egene", "");
        boxes.set("sv_data", "1.2.05");
        boxes.set("s_data", "3.4.2026");
        boxes.set("tdd_adres", " ");
        messages.clear();
        // The yes answer is queued only for Tedora, because Fiscora stops before asking.
        if (program == ReportProgram::Tedora)
            messages.answer(true);
        const bool go = confirmReportSave(state, &boxes, program);
        if (program == ReportProgram::Fiscora) {
            EXPECT_FALSE(go);
            EXPECT_EQ(messages.shown(), QStringList{"Въведете адрес на ТДД по месторегистрация на Фирмата."});
            EXPECT_EQ(boxes.get("s_data"), "3.4.2026"); // the checks stopped before the dates
        } else {
            EXPECT_TRUE(go);
            EXPECT_EQ(messages.shown(), QStringList{"Данните ще бъдат записани. Сигурни ли сте?"});
            EXPECT_EQ(boxes.get("data_start"), "x"); // no contract dates in Tedora
            EXPECT_EQ(boxes.get("sv_data"), "01.02.2005");
            EXPECT_EQ(boxes.get("s_data"), "03.04.2026");
        }
    }
}

// An empty technician box gives the "Изберете" message when it is an editable combo box and the
// "Въведете" message when it is a line edit.
TEST(ReportChecks, TheTechnicianMessageFollowsTheKindOfBox)
{
    ScriptedMessages messages;
    Clock clock;
    ProgramState state(QString(), messages, clock);
    for (bool pickList : {true, false}) {
        Boxes boxes;
        for (const ReportCheck& c : reportChecks())
            boxes.set(c.box, "x");
        boxes.set("egene", "");
        boxes.set("sv_data", "01.02.2005");
        // The line edit from the constructor is deleted first, so the lookup by name finds only
        // the replacement widget.
        delete boxes.findChild<QLineEdit*>("s_tehn");
        if (pickList) {
            auto* list = new QComboBox(&boxes);
            list->setEditable(true);
            list->setObjectName("s_tehn");
        } else {
            (new QLineEdit(&boxes))->setObjectName("s_tehn");
        }
        messages.clear();
        EXPECT_FALSE(checkReportBoxes(state, &boxes, ReportProgram::Tedora));
        EXPECT_EQ(messages.shown(),
                  QStringList{pickList ? "Изберете сервизен техник." : "Въведете сервизен техник."});
    }
}

} // namespace
