/*
 * Builds what the report-record windows share: captions and boxes laid out in twips from the
 * kPlaces table, one row every 420 twips, each box named so buildRows can find it again by object
 * name. Showing a stored record reads every field into a ShownRow before any box changes, then
 * draws the boxes and keeps the record's stamp in shownStamp_. A browser's store goes through
 * readyToStore and then saveOverShownRecord, which compares the record with shownStamp_ and puts
 * back the texts saved by boxTexts when nothing was stored. checkWrittenFields must fill written_
 * at opening, because readyToStore's save check asks written_.
 */
#include "reportrecords/reportform.h"

#include "common/reportboxes.h"
#include "common/dbfailure.h"
#include "common/procedures.h"
#include "common/recordstep.h"
#include "platform/db/recordset.h"
#include "platform/ui/palette.h"
#include "platform/ui/picturebutton.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowsetup.h"
#include "register/fiscorastate.h"
#include "reportrecords/reportrecord.h"
#include "reportrecords/svidetelstvo.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

// Registers the two resource collections the button icons are loaded from; the static flag makes
// each later window's call return at once, so registration happens only for the first window
// built.
static void initReportFormResources()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The buttons share the main window's pictures.
    Q_INIT_RESOURCE(register);
    Q_INIT_RESOURCE(svidmake);
}

namespace
{

// The window width in twips; the title spans it less 120 twips on each side.
const int kWindowWidth = 11740;

// One caption and the box after it on a row of the window; twips.
struct BoxPlace {
    int row;
    // A null caption marks a box that continues the previous caption's box on the same row, as
    // f_addres follows f_town.
    const char* caption; // nullptr: the second box of a caption
    int captionLeft, captionWidth;
    const char* box;
    int left, width;
};

const BoxPlace kPlaces[] = {
    {1, "Данъчен номер : ", 120, 2640, "dan_nmb", 2800, 1500},
    {1, "ЕГН : ", 4360, 900, "egene", 5320, 1500},
    {1, "БУЛСТАТ : ", 6880, 1400, "bulst", 8340, 1600},
    {2, "Име на Фирмата : ", 120, 2640, "firma", 2800, 8820},
    {3, "Адрес на Фирмата : ", 120, 2640, "f_town", 2800, 2200},
    {3, nullptr, 0, 0, "f_addres", 5060, 6560},
    {4, "Управител : ", 120, 2640, "mol1", 2800, 3400},
    {4, "Име на обекта : ", 6260, 1900, "obekt", 8220, 3400},
    {5, "Адрес на Обекта :", 120, 2640, "ob_town", 2800, 2200},
    {5, nullptr, 0, 0, "ob_adres", 5060, 4100},
    {5, "тел. :", 9220, 700, "ob_phone", 9980, 1640},
    {6, "ТДД Фирма :", 120, 2640, "f_tdd", 2800, 3000},
    {6, "Адрес ТДД :", 5860, 1380, "tdd_adres", 7300, 4320},
    {7, "Модел на ФУ :", 120, 2640, "model", 2800, 3000},
    {7, "ЦРУ за ЕСФП :", 5860, 1380, "cru", 7300, 4320},
    {8, "Бенз.(газо)колонки :", 120, 2640, "kolonki", 2800, 8820},
    {9, "№ свид. ДАМТН :", 120, 2640, "sv_nmb", 2800, 1000},
    {9, nullptr, 0, 0, "sv_data", 3860, 1400},
    {9, "Номер ЕКАФП :", 5320, 1500, "nmb_eka", 6880, 1700},
    {9, "Номер ФП :", 8640, 1160, "nmb_fp", 9860, 1760},
    {10, "Договор № :", 120, 2640, "dog_nmb", 2800, 1400},
    {10, "Валиден от :", 4260, 1500, "data_start", 5820, 1700},
    {10, "Важи до :", 7580, 1260, "data_end", 8900, 1700},
    {11, "Име на Сервиза : ", 120, 2640, "s_name", 2800, 5000},
    {11, "тел. :", 7860, 700, "s_phone", 8620, 3000},
    {12, "Адрес на Сервиза : ", 120, 2640, "s_town", 2800, 2200},
    {12, nullptr, 0, 0, "s_adres", 5060, 6560},
    {13, "Сервизен техник : ", 120, 2640, "s_tehn", 2800, 4000},
    {13, "Дата :", 6860, 900, "s_data", 7820, 1600},
};

} // namespace

// The fonts are set in the initialiser list because caption(), used in the body for the title,
// applies captionFont_; the title then gets its own 12-point font.
ReportForm::ReportForm(FiscoraState& state, const QString& designName, const QString& windowTitle,
                       int heightTwips)
    : WorkingWindow(state.windows(), designName), state_(state),
      captionFont_(windowFont(QStringLiteral("Arial"), 9, true)),
      boxFont_(windowFont(QStringLiteral("Arial"), 9.75, true, true))
{
    initReportFormResources();
    setUpFixedWindow(this, windowTitle, kWindowWidth, heightTwips, kFiscoraWindow);
    centreOnScreen(this);

    auto* title = caption(QStringLiteral("Справка за ТДД"), twipsRect(120, 100, kWindowWidth - 240, 400),
                          Qt::AlignCenter);
    title->setObjectName(QStringLiteral("Title"));
    title->setFont(windowFont(QStringLiteral("Arial"), 12, true));
}

int ReportForm::rowTop(int row)
{
    // Row 1 starts 600 twips down and each row is 420 lower, e.g. row 14 is at 600 + 13 * 420 =
    // 6060; with kBoxHeight 330 that leaves 90 twips between rows.
    return 600 + (row - 1) * 420;
}

QLabel* ReportForm::caption(const QString& text, QRect place, Qt::Alignment align)
{
    auto* l = new QLabel(text, this);
    l->setFont(captionFont_);
    l->setAlignment(align);
    l->setStyleSheet(QStringLiteral("color: white;"));
    l->setGeometry(place);
    return l;
}

void ReportForm::placeBox(QWidget* box, const QString& name, QRect place)
{
    // Style before font: a pick list's drop-down list then keeps the plain font.
    box->setStyleSheet(boxStyleSheet(QLatin1String(box->metaObject()->className())));
    box->setObjectName(name);
    box->setFont(boxFont_);
    // An editable pick list types into its own line edit, which is given the box font directly.
    if (auto* c = qobject_cast<QComboBox*>(box); c && c->lineEdit())
        c->lineEdit()->setFont(boxFont_);
    box->setGeometry(place);
}

void ReportForm::buildRows(Technician technician, bool spacedDeviceCaption)
{
    // Each entry places its caption, if any, and then its box; only s_tehn can become a pick list,
    // and only for Technician::Picked.
    for (const BoxPlace& p : kPlaces) {
        const QString name = QString::fromUtf8(p.box);
        if (p.caption) {
            QString text = QString::fromUtf8(p.caption);
            // Only the nmb_eka caption gets the leading blank.
            if (spacedDeviceCaption && name == QLatin1String("nmb_eka"))
                text.prepend(u' ');
            caption(text, twipsRect(p.captionLeft, rowTop(p.row), p.captionWidth, kBoxHeight));
        }
        QWidget* box = nullptr;
        if (name == QLatin1String("s_tehn") && technician == Technician::Picked) {
            // The technician may also be typed.
            auto* c = new QComboBox(this);
            c->setEditable(true);
            // A typed name is kept in the box but not added to the list.
            c->setInsertPolicy(QComboBox::NoInsert);
            box = c;
        } else {
            box = new QLineEdit(this);
        }
        placeBox(box, name, twipsRect(p.left, rowTop(p.row), p.width, kBoxHeight));
    }

    // A QLineEdit lookup returns nullptr for a pick list, so s_tehn is looked up as a plain widget
    // below; a name missing from kPlaces would leave its pointer null.
    auto edit = [this](const char* name) { return findChild<QLineEdit*>(QString::fromUtf8(name)); };
    dan_nmb = edit("dan_nmb");
    egene = edit("egene");
    bulst = edit("bulst");
    firma = edit("firma");
    f_town = edit("f_town");
    f_addres = edit("f_addres");
    mol1 = edit("mol1");
    obekt = edit("obekt");
    ob_town = edit("ob_town");
    ob_adres = edit("ob_adres");
    ob_phone = edit("ob_phone");
    f_tdd = edit("f_tdd");
    tdd_adres = edit("tdd_adres");
    model = edit("model");
    cru = edit("cru");
    kolonki = edit("kolonki");
    sv_nmb = edit("sv_nmb");
    sv_data = edit("sv_data");
    nmb_eka = edit("nmb_eka");
    nmb_fp = edit("nmb_fp");
    dog_nmb = edit("dog_nmb");
    data_start = edit("data_start");
    data_end = edit("data_end");
    s_name = edit("s_name");
    s_phone = edit("s_phone");
    s_town = edit("s_town");
    s_adres = edit("s_adres");
    s_tehn = findChild<QWidget*>(QStringLiteral("s_tehn"), Qt::FindDirectChildrenOnly);
    s_data = edit("s_data");
    // The contract number is shown but cannot be typed.
    dog_nmb->setReadOnly(true);
}

void ReportForm::buildEvents(int left, int top)
{
    // The group makes the three options exclusive; their ids run 1 to 3 (index + 1), each option
    // 360 twips below the previous, so Option3 sits at top + 720.
    events_ = new QButtonGroup(this);
    auto option = [&](const char* name, const QString& text, int index) {
        auto* o = new QRadioButton(text, this);
        o->setObjectName(QString::fromUtf8(name));
        o->setFont(captionFont_);
        // White text through the palette: a style sheet would whiten the check mark too.
        QPalette white = o->palette();
        white.setColor(QPalette::WindowText, Qt::white);
        o->setPalette(white);
        o->setGeometry(twipsRect(left, top + index * 360, 4000, 300));
        events_->addButton(o, index + 1);
        return o;
    };
    Option1 = option("Option1", QStringLiteral("издаване на свидетелство"), 0);
    Option2 = option("Option2", QStringLiteral("сключване на договор"), 1);
    Option3 = option("Option3", QStringLiteral("прекратяване на договор"), 2);
}

QPushButton* ReportForm::button(const char* name, const QString& icon, const QString& tip, int left, int top)
{
    // Square buttons, 540 twips a side.
    const int size = 540;
    return pictureButton(this, QString::fromUtf8(name), icon, tip, twipsRect(left, top, size, size));
}

void ReportForm::buildReasonAndEvents()
{
    // The caption takes row 14 and the one-digit reason box row 15, 420 twips wide, with its
    // legend from 640 twips.
    caption(QStringLiteral("Причина за прекратяване :"), twipsRect(120, rowTop(14), 3400, kBoxHeight),
            Qt::AlignLeft | Qt::AlignVCenter);
    placeBox(new QLineEdit(this), QStringLiteral("s_reason"), twipsRect(120, rowTop(15), 420, kBoxHeight));
    auto* legend = caption(QStringLiteral("1-кражба на ФУ   2-загубване на ФУ 3-унищожаване на ФУ 0-друга"),
                           twipsRect(640, rowTop(15), 6300, kBoxHeight), Qt::AlignLeft | Qt::AlignVCenter);
    legend->setObjectName(QStringLiteral("reasonLegend"));

    // The events start at row 14's top, 6060 twips, so Option3 lands at 6780, beside the legend
    // row.
    buildEvents(7040, rowTop(14));
    Option1->setChecked(true);
}

namespace
{

// The stored fields shown in the boxes; the event dates and tx1 go their own way.
struct Shown {
    const char* box;
    const char* field;
};

const Shown kShown[] = {
    {"dan_nmb", "dan_nmb"},   {"egene", "egn"},       {"bulst", "bulst"},
    {"firma", "name_f"},      {"f_town", "town_f"},   {"f_addres", "adres_f"},
    {"mol1", "uprav"},        {"obekt", "obekt"},     {"ob_town", "town_o"},
    {"ob_adres", "adres_o"},  {"ob_phone", "tel_o"},  {"f_tdd", "tdd_f"},
    {"model", "model"},       {"cru", "cru"},         {"kolonki", "benz"},
    {"sv_nmb", "nmb_sv"},     {"sv_data", "data_sv"}, {"nmb_eka", "nmb_fu"},
    {"nmb_fp", "nmb_fp"},     {"s_name", "name_s"},   {"s_town", "town_s"},
    {"s_adres", "adres_s"},   {"s_phone", "tel_s"},   {"s_tehn", "tehn"},
    {"s_reason", "prekr_p"},  {"dog_nmb", "nmb_dog"}, {"data_start", "data_start"},
    {"data_end", "data_end"},
};

} // namespace

bool ReportForm::showStoredRecord(const Recordset* record)
{
    // Every field is read before any box changes: a record that cannot be
    // read leaves the boxes as they were.
    ShownRow row;
    // A null record skips the read and draws every box empty.
    if (record && !readStoredRecord(*record, row))
        return false;
    drawStoredRecord(record ? &row : nullptr);
    return true;
}

bool ReportForm::readStoredRecord(const Recordset& record, ShownRow& row)
{
    // The three event dates and tx1 come first, then each kShown field; row.read either reads them
    // all or fails.
    QStringList names{QStringLiteral("data_svid"), QStringLiteral("data_dog"), QStringLiteral("data_prekr"),
                      QStringLiteral("tx1")};
    for (const Shown& s : kShown)
        names << QString::fromLatin1(s.field);
    return row.read(record, names);
}

void ReportForm::drawStoredRecord(const ShownRow* record)
{
    // Every direct text box is cleared first, so a field the record leaves out is not left showing
    // an earlier record's text.
    for (QLineEdit* box : findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
        box->clear();
    // With no record the stamp is empty, so a later save compares against "no record shown".
    shownStamp_ = record ? record->stamp() : Recordset::Stamp{};
    if (!record)
        return;
    const ShownRow& row = *record;
    auto stored = [&row](const char* name) { return row.text(QString::fromLatin1(name)); };
    for (const Shown& s : kShown) {
        const QString box = QString::fromLatin1(s.box);
        // The entry window picks the reason from a list: the item of the stored digit.
        if (auto* pick = findChild<QComboBox*>(box); pick && !pick->isEditable()) {
            const QString digit = stored(s.field).trimmed();
            const int item = pick->findText(digit + QLatin1Char(' '), Qt::MatchStartsWith);
            pick->setCurrentIndex(digit.isEmpty() ? -1 : item);
        } else {
            setReportBoxText(this, box, stored(s.field));
        }
    }

    // The last event date that is filled decides the option; with none the
    // option stays as it was.
    const struct {
        const char* field;
        QRadioButton* option;
    } events[] = {{"data_svid", Option1}, {"data_dog", Option2}, {"data_prekr", Option3}};
    // The loop never stops early, so the last filled date wins: with data_svid and data_prekr both
    // filled, s_data shows data_prekr and Option3 is checked.
    for (const auto& e : events) {
        const QString date = stored(e.field);
        if (!isBlankText(date)) {
            s_data->setText(date);
            e.option->setChecked(true);
        }
    }
    // tx1 replaces the TDD address only when it is filled; otherwise the box stays as cleared
    // above.
    if (const QString address = stored("tx1"); !isBlankText(address))
        tdd_adres->setText(address);
    showTextStarts();
}

void ReportForm::showTextStarts()
{
    // Moving each cursor to 0 scrolls long texts back to their first character.
    for (QLineEdit* box : findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
        box->setCursorPosition(0);
}

void ReportForm::buildCertificateButtons(int top)
{
    // Preview at 240 and Prints at 840 leave 60 twips between the 540-twip buttons; their shared
    // caption sits 40 twips below them.
    auto* preview = button("Preview", QStringLiteral(":/reportrecords/icons/certificate_preview.svg"),
                           QStringLiteral("Преглед на Свидетелството за регистрация"), 240, top);
    auto* prints = button("Prints", QStringLiteral(":/register/icons/print.svg"),
                          QStringLiteral("Отпечатване на Свидетелство за регистрация"), 840, top);
    caption(QStringLiteral("Свидетелство"), twipsRect(120, top + 540 + 40, 1380, 260), Qt::AlignCenter);
    connect(preview, &QPushButton::clicked, this, &ReportForm::Preview_Click);
    connect(prints, &QPushButton::clicked, this, &ReportForm::Prints_Click);
}

bool ReportForm::readyToStore()
{
    // The confirmation question is asked only when written_ allows the save.
    return written_.allowsSave(state_.messages()) && confirmReportSave(state_, this, ReportProgram::Fiscora);
}

ReportForm::BoxTexts ReportForm::boxTexts() const
{
    BoxTexts texts;
    // Only the window's direct text boxes are recorded; pick lists are not restored.
    for (QLineEdit* box : findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
        texts.append({box, box->text()});
    return texts;
}

void ReportForm::saveOverShownRecord(Recordset& records, const BoxTexts& typed)
{
    // The save reads the record afresh, and asks first when another
    // workstation changed it since it was shown.
    const SavedOver saved = saveOverShown(
        state_.messages(), records, shownStamp_, reportGoneText(records),
        [this, &records](QString* error) { return SaveCurrentReport(state_, this, records, error); },
        [this, &records, &typed] {
            if (!showStoredRecord(&records)) {
                restoreBoxTexts(typed);
                showFailure(state_.messages(), records);
            }
        });
    // When nothing was stored the typed texts return, and the cursors are reset whatever the
    // outcome.
    if (saved == SavedOver::NotStored)
        restoreBoxTexts(typed);
    showTextStarts();
}

void ReportForm::restoreBoxTexts(const BoxTexts& texts)
{
    // Only boxes whose text differs are set, so the others are left untouched.
    for (const auto& [box, text] : texts)
        if (box->text() != text)
            box->setText(text);
}

bool ReportForm::checkWrittenFields(const Recordset* open)
{
    const QString file = QStringLiteral("term.db");
    // Cleared first, so the result of an earlier check never carries over.
    written_.clear();
    // Without an open set the file is opened and read, and a failed read fails the opening; with
    // one, the check runs on it and the opening goes on, with written_ deciding later saves.
    if (!open)
        return written_.check(state_.messages(), state_.folder(), file, QStringLiteral("tdd_spr"),
                              reportRecordWrittenFields());
    written_.check(state_.messages(), *open, reportRecordWrittenFields());
    return true;
}

void ReportForm::Exits_Click()
{
    close();
}

void ReportForm::Preview_Click()
{
    PreviewCertificate(state_, this);
}

void ReportForm::Prints_Click()
{
    PrintCertificate(state_, this);
}
