/*
 * Moves report records between boxes and stored lines, and provides the widgets shared by the
 * Tedora report windows. buildReportLines walks the common report layout and appends each field of
 * groups 1 to 11 to its line, read from boxes found by name. writeReportLines pairs those lines
 * and the log date with reportLineFields, index by index. The reverse path goes through
 * showReportRecord and showReportLines: presetReportBoxes empties the boxes and fills the service
 * block, then cutReportLines slices each stored line back into the boxes. reportBoxPlaces,
 * styleBox, boxFrame and reasonLegend give both windows the same placed and coloured controls.
 */
#include "generator/reportlines.h"

#include "common/procedures.h"
#include "common/reportboxes.h"
#include "generator/tedorastate.h"
#include "lists/listsprogram.h"
#include "platform/db/recordset.h"
#include "platform/ui/clock.h"
#include "platform/ui/palette.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "platform/ui/windowsetup.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QWidget>

namespace tedora
{

namespace
{

// A window without a button of that name is skipped silently.
void selectOption(QWidget* window, const QString& name)
{
    if (auto* option = window->findChild<QAbstractButton*>(name))
        option->setChecked(true);
}

// Tedora's lines: groups 1 to 11 of the report record.
bool inLines(const ReportRecordField& f)
{
    // Fields outside groups 1 to kReportLineCount, such as data_log, are not part of any line.
    return f.group >= 1 && f.group <= kReportLineCount;
}

// Paints its text one reason per line.
class ReasonLegend : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    // Drawing the text directly replaces QLabel word wrapping, so lines break only where a reason
    // starts.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(contentsRect(), int(alignment()), reasonLegendLines(text()).join(u'\n'));
    }
};

} // namespace

QStringList reasonLegendLines(const QString& legend)
{
    // The pattern is compiled once. The lookahead keeps each digit and hyphen at the start of the
    // next piece and drops only the blanks before it, so "1-a   2-b 0-c" gives "1-a", "2-b" and
    // "0-c".
    static const QRegularExpression reasonStart(QStringLiteral("\\s+(?=\\d-)"));
    return legend.split(reasonStart);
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
    // The fields are box, label, labelLeft, labelWidth, left, top and width, all in twips. Entries
    // with a null label use the label of the entry before them.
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
            // qstrcmp compares the texts; comparing the pointers could miss equal literals.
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
    // The Base colour fills the box's editing area and Text colours its typing.
    pal.setColor(QPalette::Base, kBoxColour);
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
    // Starts with kReportLineCount empty strings, so += appends each field to its line in layout
    // order.
    QStringList lines(kReportLineCount);
    for (const ReportRecordField& f : reportRecordLayout())
        if (inLines(f))
            lines[f.group - 1] += reportFieldFromBoxes(f, window, ReportProgram::Tedora);
    return lines;
}

QString buildReportLogDate(const QWidget* window)
{
    return reportFieldFromBoxes(reportRecordField(QStringLiteral("data_log")), window, ReportProgram::Tedora);
}

QStringList reportLineFields()
{
    QStringList names;
    for (int line = 1; line <= kReportLineCount; ++line)
        names << reportLineFieldName(line);
    // data_log comes last, matching the value order in writeReportLines.
    return names << QStringLiteral("data_log");
}

bool writeReportLines(Recordset& records, const QWidget* window)
{
    // The values are the eleven lines followed by the log date, aligned index by index with
    // `fields`.
    const QStringList values = buildReportLines(window) << buildReportLogDate(window);
    const QStringList fields = reportLineFields();
    for (int i = 0; i < fields.size(); ++i)
        if (!records.setValue(fields.at(i), values.at(i)))
            return false;
    return true;
}

QStringList storedReportLines(const Recordset& records)
{
    QStringList lines;
    // A missing value becomes an empty text through toString().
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
    // The names are plain ASCII, so fromLatin1 converts them exactly.
    for (const char* name : emptied)
        setReportBoxText(window, QString::fromLatin1(name), QString());

    // The service block is the firm's as the main window shows it now.
    const WorkingWindow* main = state.windows().find(QStringLiteral("Servise"));
    QString street = controlText(main, QStringLiteral("Adres_Obekt"));
    QString town;
    // SplitAtComma divides the text in place: `street` keeps the part shown in s_adres, and `town`
    // receives the part shown in s_town.
    SplitAtComma(street, town);
    setReportBoxText(window, QStringLiteral("s_town"), town);
    setReportBoxText(window, QStringLiteral("s_adres"), street);
    setReportBoxText(window, QStringLiteral("s_phone"), controlText(main, QStringLiteral("Phone")));
    setReportBoxText(window, QStringLiteral("s_name"), controlText(main, QStringLiteral("Ime_Firma")));
    // An empty technician list gives an empty technician.
    setReportBoxText(window, QStringLiteral("s_tehn"), state.TechnicianNames.value(0));
    setReportBoxText(window, QStringLiteral("s_reason"), QString());
    setReportBoxText(window, QStringLiteral("s_data"), state.clock().shortDate());
    // Option1 is reset so that an earlier record's option does not carry over.
    selectOption(window, QStringLiteral("Option1"));
}

void cutReportLines(QWidget* window, const QStringList& lines)
{
    for (const ReportRecordField& f : reportRecordLayout()) {
        if (!inLines(f) || f.box.isEmpty())
            continue;
        // Positions are 1-based: a field at position 5 with width 3 takes indexes 4 to 6. A
        // missing line, or a line too short, gives an empty or shorter part.
        const QString part = lines.value(f.group - 1).mid(f.position - 1, f.width);
        // Ordinary fields overwrite their box even with blanks; event slots change the box and
        // option only when they hold text.
        if (!f.marksEvent) {
            setReportBoxText(window, f.box, part);
        } else if (!isBlankText(part)) {
            // A later filled slot wins over an earlier one.
            setReportBoxText(window, f.box, part);
            selectOption(window, f.option);
        }
    }
}

bool showReportRecord(TedoraState& state, QWidget* window, const Recordset* records)
{
    QStringList lines;
    if (records) {
        // Read errors return before the preset, so the boxes keep their contents.
        const ReadResult<bool> here = records->hasCurrent();
        if (here.failed())
            return false;
        // With no current row, `lines` stays empty and only the preset is shown.
        if (here.value()) {
            lines = storedReportLines(*records);
            if (!records->readsOk())
                return false;
        }
    }
    showReportLines(state, window, lines);
    return true;
}

void showReportLines(TedoraState& state, QWidget* window, const QStringList& lines)
{
    presetReportBoxes(state, window);
    // An empty list leaves just the preset.
    if (!lines.isEmpty())
        cutReportLines(window, lines);
}

} // namespace tedora
