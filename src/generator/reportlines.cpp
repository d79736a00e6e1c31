#include "generator/reportlines.h"

#include "common/procedures.h"
#include "generator/tedorastate.h"
#include "lists/listsprogram.h"
#include "platform/db/recordset.h"
#include "platform/ui/clock.h"
#include "platform/ui/messages.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "platform/ui/windowsetup.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QWidget>

namespace tedora
{

namespace
{

using F = ReportLineField;
using Fill = ReportLineField::Fill;

const int kLineLengths[kReportLineCount] = {31, 177, 142, 27, 62, 242, 18, 18, 142, 52, 33};

QVector<F> build()
{
    // Each line's fields after its group code, with their widths; the
    // positions follow from the widths.
    struct Piece {
        int line;
        int width;
        Fill fill;
        const char* box;
        const char* option;
    };
    const Piece pieces[] = {
        {1, 10, Fill::Blanks, "dan_nmb", nullptr},      {1, 10, Fill::Blanks, "egene", nullptr},
        {1, 9, Fill::Blanks, "bulst", nullptr},         {2, 50, Fill::Blanks, "firma", nullptr},
        {2, 25, Fill::Blanks, "f_town", nullptr},       {2, 50, Fill::Blanks, "f_addres", nullptr},
        {2, 50, Fill::Blanks, "mol1", nullptr},         {3, 50, Fill::Blanks, "obekt", nullptr},
        {3, 25, Fill::Blanks, "ob_town", nullptr},      {3, 50, Fill::Blanks, "ob_adres", nullptr},
        {3, 15, Fill::Blanks, "ob_phone", nullptr},     {4, 25, Fill::Blanks, "f_tdd", nullptr},
        {5, 30, Fill::Blanks, "model", nullptr},        {5, 30, Fill::Blanks, "cru", nullptr},
        {6, 240, Fill::Blanks, "kolonki", nullptr},     {7, 6, Fill::Blanks, "sv_nmb", nullptr},
        {7, 10, Fill::Blanks, "sv_data", nullptr},      {8, 8, Fill::Blanks, "nmb_eka", nullptr},
        {8, 8, Fill::Zeros, "nmb_fp", nullptr},         {9, 50, Fill::Blanks, "s_name", nullptr},
        {9, 25, Fill::Blanks, "s_town", nullptr},       {9, 50, Fill::Blanks, "s_adres", nullptr},
        {9, 15, Fill::Blanks, "s_phone", nullptr},      {10, 50, Fill::Blanks, "s_tehn", nullptr},
        {11, 10, Fill::EventDate, "s_data", "Option1"}, {11, 10, Fill::EventDate, "s_data", "Option2"},
        {11, 10, Fill::EventDate, "s_data", "Option3"}, {11, 1, Fill::Reason, "s_reason", nullptr},
    };
    QVector<F> layout;
    int line = 0;
    int position = 0;
    for (const Piece& p : pieces) {
        if (p.line != line) {
            line = p.line;
            F code;
            code.line = line;
            code.position = 1;
            code.width = 2;
            code.fill = Fill::Code;
            layout.append(code);
            position = 3;
        }
        F f;
        f.line = p.line;
        f.position = position;
        f.width = p.width;
        f.fill = p.fill;
        f.box = QString::fromLatin1(p.box);
        if (p.option)
            f.option = QString::fromLatin1(p.option);
        layout.append(f);
        position += p.width;
    }
    return layout;
}

bool optionSelected(const QWidget* window, const QString& name)
{
    const auto* option = window->findChild<const QAbstractButton*>(name);
    return option && option->isChecked();
}

void selectOption(QWidget* window, const QString& name)
{
    if (auto* option = window->findChild<QAbstractButton*>(name))
        option->setChecked(true);
}

// The termination reason: a digit 1 to 3, else "0"; a blank for the other two
// events. The box opens holding a blank, so a typed digit comes with one; the
// blanks around it are not part of the reason.
QString reasonCharacter(const QWidget* window)
{
    if (!optionSelected(window, QStringLiteral("Option3")))
        return QStringLiteral(" ");
    const QString reason = TrimBlanks(controlText(window, QStringLiteral("s_reason")));
    if (reason == QLatin1String("1") || reason == QLatin1String("2") || reason == QLatin1String("3"))
        return reason;
    return QStringLiteral("0");
}

QString fieldText(const F& f, const QWidget* window)
{
    switch (f.fill) {
    case Fill::Code:
        return QStringLiteral("%1").arg(f.line, 2, 10, QLatin1Char('0'));
    case Fill::Blanks:
        return PadRight(f.width, controlText(window, f.box));
    case Fill::Zeros:
        return PadLeftZero(f.width, controlText(window, f.box));
    case Fill::EventDate:
        return PadRight(f.width, optionSelected(window, f.option) ? controlText(window, f.box) : QString());
    case Fill::Reason:
        return reasonCharacter(window);
    }
    return {};
}

// Paints its text one reason per line: a line starts at each digit that
// is followed by a hyphen.
class ReasonLegend : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override
    {
        static const QRegularExpression reasonStart(QStringLiteral("\\s+(?=\\d-)"));
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(contentsRect(), int(alignment()), text().split(reasonStart).join(u'\n'));
    }
};

void focusBox(QWidget* window, const QString& name)
{
    if (auto* box = window->findChild<QWidget*>(name))
        box->setFocus(Qt::OtherFocusReason);
}

} // namespace

const QVector<ReportLineField>& reportLineLayout()
{
    static const QVector<ReportLineField> layout = build();
    return layout;
}

int reportLineLength(int line)
{
    return line >= 1 && line <= kReportLineCount ? kLineLengths[line - 1] : 0;
}

QString reportLineFieldName(int line)
{
    return QStringLiteral("id%1").arg(line);
}

void setReportBoxText(QWidget* window, const QString& name, const QString& text)
{
    QObject* box = window ? window->findChild<QObject*>(name) : nullptr;
    if (auto* edit = qobject_cast<QLineEdit*>(box)) {
        edit->setText(text);
        edit->setCursorPosition(0);
    } else if (auto* combo = qobject_cast<QComboBox*>(box); combo && combo->isEditable()) {
        combo->setEditText(text);
        combo->lineEdit()->setCursorPosition(0);
    }
}

QLabel* reasonLegend(QWidget* parent, const QRect& geometry)
{
    auto* legend = new ReasonLegend(
        QStringLiteral("1-кражба на ФУ   2-загубване на ФУ 3-унищожаване на ФУ 0-друга"), parent);
    legend->setFont(windowFont(QStringLiteral("Arial"), 9, true));
    QPalette white = legend->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    legend->setPalette(white);
    legend->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    legend->setGeometry(geometry);
    return legend;
}

QVector<ReportBoxPlace> reportBoxPlaces(ReportWindow window)
{
    QVector<ReportBoxPlace> places = {
        {"dan_nmb", "Данъчен номер : ", 60, 1935, 1980, 420, 2355},
        {"egene", "ЕГН : ", 4320, 1275, 5580, 420, 2235},
        {"bulst", "БУЛСТАТ : ", 7860, 975, 8820, 420, 3015},
        {"firma", "Име на Фирмата : ", 60, 1935, 1980, 780, 9855},
        {"f_town", "Адрес на Фирмата : ", 60, 1935, 1980, 1140, 2355},
        {"f_addres", nullptr, 0, 0, 4320, 1140, 7515},
        {"mol1", "Управител : ", 60, 1935, 1980, 1500, 5055},
        {"obekt", "Име на обекта : ", 7020, 1815, 8820, 1500, 3015},
        {"ob_town", "Адрес на Обекта :", 60, 1935, 1980, 1860, 2355},
        {"ob_adres", nullptr, 0, 0, 4320, 1860, 4515},
        {"ob_phone", "тел. :", 8820, 1155, 9960, 1860, 1875},
        {"f_tdd", "ТДД Фирма :", 60, 1935, 1980, 2220, 9855},
        {"model", "Модел на ФУ :", 120, 1815, 1980, 2580, 3615},
        {"cru", "ЦРУ за ЕСФП :", 5580, 1455, 7020, 2580, 4815},
        {"kolonki", "Бенз.(газо)колонки :", 60, 1935, 1980, 2940, 9855},
        {"sv_nmb", "№ свид. ДАМТН :", 60, 1935, 1980, 3300, 1335},
        {"sv_data", nullptr, 0, 0, 3300, 3300, 2295},
        {"nmb_eka", "Номер ЕКАФП :", 5580, 1395, 7020, 3300, 1815},
        {"nmb_fp", "Номер ФП :", 8820, 1155, 9960, 3300, 1875},
        {"s_name", "Име на Сервиза : ", 60, 1935, 1980, 3660, 6855},
        {"s_phone", "тел. :", 8820, 1155, 9960, 3660, 1875},
        {"s_town", "Адрес на Сервиза : ", 60, 1935, 1980, 4020, 2355},
        {"s_adres", nullptr, 0, 0, 4320, 4020, 7515},
        {"s_tehn", "Сервизен техник : ", 60, 1935, 1980, 4380, 5295},
        {"s_data", "Дата :", 7320, 1455, 8820, 4380, 3015},
    };
    if (window == ReportWindow::Records) {
        for (ReportBoxPlace& p : places) {
            if (qstrcmp(p.box, "nmb_eka") == 0) {
                p.label = " Номер ЕКАФП :";
            } else if (qstrcmp(p.box, "s_tehn") == 0) {
                p.width = 5055;
            } else if (qstrcmp(p.box, "s_data") == 0) {
                // clear of the technician box
                p.labelLeft = 7080;
                p.labelWidth = 1740;
            }
        }
    }
    return places;
}

void styleBox(QWidget* box, const QString& name, const QRect& place, const QFont& font)
{
    box->setObjectName(name);
    box->setFont(font);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, listsui::boxColour());
    pal.setColor(QPalette::Text, Qt::black);
    box->setPalette(pal);
    box->setGeometry(place);
}

QFrame* boxFrame(QWidget* parent, const QRect& place)
{
    auto* f = new QFrame(parent);
    f->setFrameStyle(QFrame::Box | QFrame::Plain);
    f->setLineWidth(2);
    f->setGeometry(place);
    return f;
}

QStringList buildReportLines(const QWidget* window)
{
    QStringList lines;
    for (const F& f : reportLineLayout()) {
        if (f.fill == Fill::Code)
            lines.append(QString());
        lines.last() += fieldText(f, window);
    }
    return lines;
}

QString buildReportLogDate(const QWidget* window)
{
    return PadRight(10, controlText(window, QStringLiteral("s_data")));
}

bool writeReportLines(Recordset& records, const QWidget* window)
{
    const QStringList lines = buildReportLines(window);
    for (int line = 1; line <= kReportLineCount; ++line)
        if (!records.setValue(reportLineFieldName(line), lines.at(line - 1)))
            return false;
    return records.setValue(QStringLiteral("data_log"), buildReportLogDate(window));
}

QStringList storedReportLines(const Recordset& records)
{
    QStringList lines;
    for (int line = 1; line <= kReportLineCount; ++line)
        lines.append(records.value(reportLineFieldName(line)).toString());
    return lines;
}

void presetReportBoxes(TedoraState& state, QWidget* window)
{
    static const char* const emptied[] = {"obekt",    "firma",    "dan_nmb", "egene",    "bulst",   "model",
                                          "nmb_eka",  "nmb_fp",   "f_town",  "f_addres", "mol1",    "ob_town",
                                          "ob_adres", "ob_phone", "f_tdd",   "cru",      "kolonki", "sv_nmb",
                                          "sv_data",  "s_name",   "s_phone", "s_town",   "s_adres", "s_data"};
    for (const char* name : emptied)
        setReportBoxText(window, QString::fromLatin1(name), QString());

    // The service block is the firm's as the main window shows it now.
    const WorkingWindow* main = state.windows().find(QStringLiteral("Servise"));
    QString street = controlText(main, QStringLiteral("Adres_Obekt"));
    QString town;
    SplitAtComma(street, town);
    setReportBoxText(window, QStringLiteral("s_town"), town);
    setReportBoxText(window, QStringLiteral("s_adres"), street);
    setReportBoxText(window, QStringLiteral("s_phone"), controlText(main, QStringLiteral("Phone")));
    setReportBoxText(window, QStringLiteral("s_name"), controlText(main, QStringLiteral("Ime_Firma")));
    // An empty technician list gives an empty technician.
    setReportBoxText(window, QStringLiteral("s_tehn"), state.TechnicianNames.value(0));
    setReportBoxText(window, QStringLiteral("s_reason"), QString());
    setReportBoxText(window, QStringLiteral("s_data"), state.clock().shortDate());
    selectOption(window, QStringLiteral("Option1"));
}

void cutReportLines(QWidget* window, const QStringList& lines)
{
    for (const F& f : reportLineLayout()) {
        const QString line = lines.value(f.line - 1);
        const QString part = line.mid(f.position - 1, f.width);
        switch (f.fill) {
        case Fill::Code:
            break;
        case Fill::Blanks:
        case Fill::Zeros:
            setReportBoxText(window, f.box, part);
            break;
        case Fill::EventDate:
            // A later filled slot wins over an earlier one.
            if (!part.trimmed().isEmpty()) {
                setReportBoxText(window, f.box, part);
                selectOption(window, f.option);
            }
            break;
        case Fill::Reason:
            setReportBoxText(window, f.box, part);
            break;
        }
    }
}

void showReportRecord(TedoraState& state, QWidget* window, const Recordset* records)
{
    presetReportBoxes(state, window);
    if (records && records->hasCurrent())
        cutReportLines(window, storedReportLines(*records));
}

bool checkReportInput(TedoraState& state, QWidget* window, TechnicianBox technician)
{
    Messages& messages = state.messages();
    auto blank = [window](const char* box) {
        return controlText(window, QString::fromLatin1(box)).trimmed().isEmpty();
    };
    auto stop = [&](const char* text, const char* box) {
        messages.inform(QString::fromUtf8(text));
        focusBox(window, QString::fromLatin1(box));
        return false;
    };

    const bool taxNumber = !blank("dan_nmb");
    const bool personalNumber = !blank("egene");
    if (taxNumber && personalNumber)
        return stop("Въведете само Данъчен номер или само ЕГН.", "dan_nmb");
    if (!taxNumber && !personalNumber)
        return stop("Въведете Данъчен номер или ЕГН.", "dan_nmb");

    struct Required {
        const char* box;
        const char* message;
    };
    static const Required beforeCertificateDate[] = {
        {"bulst", "Въведете Булстат."},
        {"firma", "Въведете име на Фирма."},
        {"f_town", "Въведете населено място на Фирмата."},
        {"f_addres", "Въведете адрес на Фирмата."},
        {"mol1", "Въведете Управител на Фирмата."},
        {"obekt", "Въведете име на обекта."},
        {"ob_town", "Въведете населено място на обекта."},
        {"ob_adres", "Въведете адрес на обекта."},
        {"f_tdd", "Въведете ТДД по месторегистрация на Фирмата."},
        {"model", "Въведете модел на Фискалното Устройство."},
        {"sv_nmb", "Въведете номер на свидетелството от ДАМТН."},
    };
    for (const Required& r : beforeCertificateDate)
        if (blank(r.box))
            return stop(r.message, r.box);

    QString date;
    if (CheckDate(messages, controlText(window, QStringLiteral("sv_data")), date) != 0)
        return stop("Въведете дата на свидетелството от ДАМТН.", "sv_data");
    setReportBoxText(window, QStringLiteral("sv_data"), date);

    static const Required afterCertificateDate[] = {
        {"nmb_eka", "Въведете номер на Фискалното Устройство."},
        {"nmb_fp", "Въведете номер на Фискалната памет."},
        {"s_name", "Въведете име на сервизната фирма."},
        {"s_town", "Въведете населено място на сервизната фирма."},
        {"s_adres", "Въведете адрес на сервизната фирма."},
    };
    for (const Required& r : afterCertificateDate)
        if (blank(r.box))
            return stop(r.message, r.box);
    if (blank("s_tehn"))
        return stop(technician == TechnicianBox::PickList ? "Изберете сервизен техник."
                                                          : "Въведете сервизен техник.",
                    "s_tehn");

    // An unreadable event date becomes today's.
    const QString eventBox = QStringLiteral("s_data");
    if (CheckDate(messages, controlText(window, eventBox), date) != 0) {
        setReportBoxText(window, eventBox, state.clock().shortDate().left(10));
        if (CheckDate(messages, controlText(window, eventBox), date) != 0)
            return false;
    }
    setReportBoxText(window, eventBox, date);
    return true;
}

bool confirmReportSave(TedoraState& state, QWidget* window, TechnicianBox technician)
{
    return checkReportInput(state, window, technician) &&
           state.messages().ask(QStringLiteral("Данните ще бъдат записани. Сигурни ли сте?"));
}

} // namespace tedora
