/*
 * Gathers the data of the kProtfp protocol in a grid of boxes, then prints or previews it.
 * Form_Load copies the main window's site, owner and device fields into the boxes, and sets the
 * dates, the technician list and the reasons list. Enter in oborot1 rewrites a typed amount as
 * figures, currency sign and words, in the currency that the date in data2 decides. Prints_Click
 * and Preview_Click take one path: turnoverInProtocolCurrency refuses a turnover that Enter wrote
 * in the other currency, and fillTemplate then fills the template, stopping on an unreadable date.
 */
#include "repairs/protfpmake.h"

#include "common/procedures.h"
#include "platform/print/templateregistry.h"
#include "platform/ui/clock.h"
#include "platform/ui/messages.h"
#include "platform/ui/picturebutton.h"
#include "platform/ui/reading.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "platform/ui/windowsetup.h"
#include "register/fiscorastate.h"
#include "repairs/protfptemplate.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Q_INIT_RESOURCE cannot be expanded inside a namespace, so this stays at file scope; the
// constructor calls it before any button loads its picture.
static void initProtFpMakeResources()
{
    // The buttons share the main window's pictures.
    Q_INIT_RESOURCE(register);
}

namespace
{

// The window height is rowTop(15) + 180 = 660 + 15 × 420 + 180 = 7140 twips.
constexpr int kWindowWidth = 10080;
constexpr int kFirstRow = 660;
constexpr int kRowPitch = 420;
constexpr int kBoxHeight = 330;
constexpr int kRows = 15;

// Columns: a caption at the left of each box; full-width boxes span both.
constexpr int kLeftCaption = 120, kLeftCaptionWidth = 1860;
constexpr int kLeftBox = 2040, kLeftBoxWidth = 3240;
constexpr int kRightCaption = 5340, kRightCaptionWidth = 1860;
constexpr int kRightBox = 7260, kRightBoxWidth = 2700;
// 7260 + 2700 - 2040 = 7920: a full-width box runs from the left box's start to the right box's
// end.
constexpr int kFullWidth = kRightBox + kRightBoxWidth - kLeftBox;

int rowTop(int row)
{
    // Row 3 starts at 660 + 3 × 420 = 1920; rows are 420 apart and boxes 330 high, which leaves 90
    // between rows.
    return kFirstRow + row * kRowPitch;
}

// The total turnover as Enter writes it: "125,50 EUR (сто двадесет и пет
// евро и петдесет цента.)", or " лв. (" for a protocol in leva.
QString turnoverText(const QString& figures, const QString& words, Currency currency)
{
    // oborot1_KeyPress writes the turnover through here and turnoverInProtocolCurrency rebuilds it
    // through here, so the latter recognises exactly the text that Enter produced.
    return figures + u' ' + currencySign(currency) + QStringLiteral(" (") + words + u')';
}

QString currencyName(Currency currency)
{
    // Every currency other than Euro is named as leva.
    return currency == Currency::Euro ? QStringLiteral("евро") : QStringLiteral("лева");
}

} // namespace

protFpMake::protFpMake(FiscoraState& state)
    : WorkingWindow(state.windows(), QStringLiteral("protFpMake")), state_(state)
{
    initProtFpMakeResources();
    setWindowTitle(QStringLiteral("Попълване и издаване на Протокол за демонтаж на Фискална памет"));
    // The window is fixed at the size that the row grid needs.
    setFixedSize(twipsSize(kWindowWidth, rowTop(kRows) + 180));
    buildControls();
}

const QStringList& protFpMake::reasons()
{
    // Built once, on the first call; Form_Load offers it in povreda with its first entry as the
    // starting text.
    static const QStringList list = {QStringLiteral("Смяна на собственост"),
                                     QStringLiteral("Препълнена Фискална памет"),
                                     QStringLiteral("Повредена Фискална памет"),
                                     QStringLiteral("Бракуване на Фискалното устройство"),
                                     QStringLiteral("Грешен номер на Фискалната памет"),
                                     QStringLiteral("Грешна дата във Фискалната памет")};
    return list;
}

void protFpMake::buildControls()
{
    const QFont captionFont = windowFont(QStringLiteral("Arial"), 9, true);
    const QFont boxFont = windowFont(QStringLiteral("Arial"), 9.75);

    auto* title = new QLabel(QStringLiteral("ПРОТОКОЛ ЗА ДЕМОНТАЖ НА ФИСКАЛНА ПАМЕТ"), this);
    title->setObjectName(QStringLiteral("Title"));
    title->setFont(windowFont(QStringLiteral("Arial"), 12, true));
    title->setAlignment(Qt::AlignCenter);
    title->setGeometry(twipsRect(120, 120, kWindowWidth - 240, 420));

    // Captions are right-aligned so that their text ends next to the box they name.
    auto caption = [&](const QString& text, int left, int width, int row) {
        auto* l = new QLabel(text, this);
        l->setFont(captionFont);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setGeometry(twipsRect(left, rowTop(row), width, kBoxHeight));
    };
    auto place = [&](QWidget* box, const char* name, int left, int width, int row) {
        box->setObjectName(QString::fromUtf8(name));
        box->setFont(boxFont);
        box->setGeometry(twipsRect(left, rowTop(row), width, kBoxHeight));
    };
    // Column 1 is the right pair, 0 is the left box, and any other value spans the full width from
    // the left box. A blank label gives no caption, as for the continuation boxes mol2 and
    // oborot2, but only outside column 1.
    auto box = [&](const char* name, const QString& label, int row, int column) {
        auto* e = new QLineEdit(this);
        if (column == 1) {
            caption(label, kRightCaption, kRightCaptionWidth, row);
            place(e, name, kRightBox, kRightBoxWidth, row);
        } else {
            if (!label.isEmpty())
                caption(label, kLeftCaption, kLeftCaptionWidth, row);
            place(e, name, kLeftBox, column == 0 ? kLeftBoxWidth : kFullWidth, row);
        }
        return e;
    };
    auto pickList = [&](const char* name, const QString& label, int left, int captionWidth, int boxLeft,
                        int width, int row) {
        auto* c = new QComboBox(this);
        // The text shown, not only a list item, is what fillTemplate reads through currentText.
        c->setEditable(true);
        // A typed text is taken as it is; it does not join the list.
        c->setInsertPolicy(QComboBox::NoInsert);
        caption(label, left, captionWidth, row);
        place(c, name, boxLeft, width, row);
        // The editable box's inner line edit gets the box font as well.
        c->lineEdit()->setFont(boxFont);
        return c;
    };
    constexpr int Left = 0, Right = 1, Full = 2;

    obekt = box("obekt", QStringLiteral("Обект : "), 0, Full);
    mol1 = box("mol1", QStringLiteral("Собственик : "), 1, Full);
    mol2 = box("mol2", QString(), 2, Full);
    egn = box("egn", QStringLiteral("ЕГН : "), 3, Left);
    s_tehn = pickList("s_tehn", QStringLiteral("Сервизен техник : "), kRightCaption, kRightCaptionWidth,
                      kRightBox, kRightBoxWidth, 3);
    firma = box("firma", QStringLiteral("Фирма : "), 4, Full);
    dan_nbr = box("dan_nbr", QStringLiteral("Данъчен номер : "), 5, Left);
    bulst = box("bulst", QStringLiteral("БУЛСТАТ : "), 5, Right);
    model = box("model", QStringLiteral("Модел ЕКАФП :"), 6, Left);
    proizvod = box("proizvod", QStringLiteral("Производител :"), 6, Right);
    nmb_eka = box("nmb_eka", QStringLiteral("Номер ЕКАФП :"), 7, Left);
    nmb_fp = box("nmb_fp", QStringLiteral("Номер ФП :"), 7, Right);
    povreda = pickList("povreda", QStringLiteral("Повреда :"), kLeftCaption, kLeftCaptionWidth, kLeftBox,
                       kFullWidth, 8);
    data1 = box("data1", QStringLiteral("от :"), 9, Left);
    data2 = box("data2", QStringLiteral("до :"), 9, Right);
    oborot1 = box("oborot1", QStringLiteral("Общ оборот :"), 10, Full);
    oborot2 = box("oborot2", QString(), 11, Full);
    oborota = box("oborota", QStringLiteral("ДДС (А) :"), 12, Left);
    oborotb = box("oborotb", QStringLiteral("ДДС (Б) :"), 13, Left);
    oborotc = box("oborotc", QStringLiteral("ДДС (В) :"), 14, Left);

    // Picture buttons beside the three VAT boxes.
    auto button = [&](const char* name, const char* icon, const QString& tip, int left) {
        // The buttons are 540 squares whose top is rowTop(13) - 60 = 6060, beside the VAT rows;
        // Preview is the leftmost, at 7440.
        constexpr int size = 540;
        return pictureButton(this, QString::fromUtf8(name),
                             QStringLiteral(":/register/icons/%1.svg").arg(QLatin1String(icon)), tip,
                             twipsRect(left, rowTop(13) - 60, size, size));
    };
    auto* prints = button("Prints", "print", QStringLiteral("Отпечатване на протокол за смяна на ФП"), 8100);
    auto* exits = button("Exits", "exit", QStringLiteral("Изход"), 9420);
    auto* preview = button("Preview", "file", QStringLiteral("Преглед на протокола за смяна на ФП"), 7440);

    // Tab order follows this array, so Preview comes last even though it sits left of Prints.
    QWidget* order[] = {obekt,   mol1,     mol2,    egn,     s_tehn,  firma, dan_nbr, bulst,
                        model,   proizvod, nmb_eka, nmb_fp,  povreda, data1, data2,   oborot1,
                        oborot2, oborota,  oborotb, oborotc, prints,  exits, preview};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Only Enter in oborot1 rewrites the turnover; leaving the box by Tab keeps the typed text.
    connect(oborot1, &QLineEdit::returnPressed, this, &protFpMake::oborot1_KeyPress);
    connect(prints, &QPushButton::clicked, this, &protFpMake::Prints_Click);
    connect(exits, &QPushButton::clicked, this, &protFpMake::Exits_Click);
    connect(preview, &QPushButton::clicked, this, &protFpMake::Preview_Click);
}

bool protFpMake::Form_Load()
{
    Messages& messages = state_.messages();
    const QString separator = QStringLiteral(", ");
    // Each box gets a name, ", " and an address; with both blank the box shows ", ".
    obekt->setText(state_.mainWindowText(QStringLiteral("Ime_Obekt")) + separator +
                   state_.mainWindowText(QStringLiteral("Adres_Obekt")));
    firma->setText(state_.mainWindowText(QStringLiteral("Ime_Firma")) + separator +
                   state_.mainWindowText(QStringLiteral("Adres_Firma")));

    dan_nbr->setText(state_.mainWindowText(QStringLiteral("Dan_Number")));
    bulst->setText(state_.mainWindowText(QStringLiteral("bulst")));
    model->setText(state_.mainWindowText(QStringLiteral("model")));
    nmb_eka->setText(state_.mainWindowText(QStringLiteral("Number_EKA")));
    nmb_fp->setText(state_.mainWindowText(QStringLiteral("Number_FP")));
    mol1->setText(state_.mainWindowText(QStringLiteral("mol")));

    const QString fiscalised = state_.mainWindowText(QStringLiteral("Data_Fisk"));
    // A blank fiscalisation date leaves data1 as it was.
    if (!isBlankText(fiscalised)) {
        QString date = QStringLiteral(" ");
        FormatDocDate(messages, fiscalised, date);
        data1->setText(date);
    }

    QString today;
    FormatDocDate(messages, state_.clock().shortDate(), today);
    data2->setText(today);

    s_tehn->clear();
    // value(0) gives an empty name when there are no technicians, and only the first
    // TechnicianCount names are offered.
    s_tehn->setEditText(state_.TechnicianNames.value(0));
    s_tehn->addItems(state_.TechnicianNames.mid(0, state_.TechnicianCount));

    povreda->clear();
    povreda->setEditText(reasons().first());
    povreda->addItems(reasons());

    // Long texts show from their start.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        e->setCursorPosition(0);
    return true;
}

void protFpMake::oborot1_KeyPress()
{
    Messages& messages = state_.messages();
    QString figures;
    // A second Enter finds the amount followed by its currency and words,
    // which is no amount: the box stays.
    if (ParseAmount(messages, oborot1->text().trimmed(), figures) != 0)
        return;
    const std::optional<Currency> currency = protocolCurrency();
    if (!currency) {
        // The protocol's date decides the currency: it must read first.
        QString unread;
        // CheckDate is called only for its message about data2; its result is not used.
        CheckDate(messages, data2->text(), unread);
        data2->setFocus();
        return;
    }
    QString words;
    AmountInWords(messages, figures, words, *currency);
    // The box now holds figures, sign and words, which a second Enter no longer parses as an
    // amount.
    oborot1->setText(turnoverText(figures, words, *currency));
}

std::optional<Currency> protFpMake::protocolCurrency() const
{
    // A blank date takes today's currency; otherwise the date text decides, and an unreadable date
    // gives no currency.
    if (isBlankText(data2->text()))
        return currencyOn(state_.clock().today());
    return currencyOfDateText(data2->text());
}

// Returns false only when oborot1 holds exactly the text Enter would write in the other currency;
// the message is then shown and focus goes back to oborot1.
bool protFpMake::turnoverInProtocolCurrency()
{
    const std::optional<Currency> currency = protocolCurrency();
    if (!currency)
        return true; // the fill tells of the date itself
    const Currency other = *currency == Currency::Euro ? Currency::Leva : Currency::Euro;
    const QString text = oborot1->text();
    // Looks for the other currency's sign, framed as " sign (", after the figures.
    const qsizetype sign = text.indexOf(u' ' + currencySign(other) + QStringLiteral(" ("));
    // Not found gives -1, and 0 would leave no figures; a match beyond the 15th character is taken
    // as part of a typed text.
    if (sign <= 0 || sign > 15)
        return true;
    // Only the text Enter wrote; a turnover typed by hand is printed as typed.
    const QString figures = text.left(sign);
    QString words;
    AmountInWords(state_.messages(), figures, words, other);
    // Example: with a euro date and oborot1 written by Enter in leva, figures is the text before "
    // лв. (", the rebuilt text equals oborot1 and the message follows; any hand edit makes the two
    // differ.
    if (text != turnoverText(figures, words, other))
        return true;
    QString day;
    FormatDocDate(state_.messages(), isBlankText(data2->text()) ? state_.clock().shortDate() : data2->text(),
                  day);
    state_.messages().inform(QStringLiteral("Общият оборот е изписан в %1, а протоколът с дата %2 е в %3. "
                                            "Въведете оборота отново и натиснете Enter.")
                                 .arg(currencyName(other), day, currencyName(*currency)));
    oborot1->setFocus();
    return false;
}

bool protFpMake::fillTemplate()
{
    TemplateRegistry& templates = state_.templates();
    // Unlike a failed date below, a missing page returns false without closing anything.
    PageModel* page = templates.fill(kProtfp);
    if (!page)
        return false;

    const std::pair<const char*, QString> texts[] = {
        {"obekt", obekt->text()},     {"mol1", mol1->text()},     {"mol2", mol2->text()},
        {"egn", egn->text()},         {"firma", firma->text()},   {"dan_nbr", dan_nbr->text()},
        {"bulst", bulst->text()},     {"model", model->text()},   {"proizvod", proizvod->text()},
        {"nmb_eka", nmb_eka->text()}, {"nmb_fp", nmb_fp->text()}, {"povreda", povreda->currentText()},
    };
    // Each fixed text field takes the name of the box it comes from.
    for (const auto& [name, text] : texts)
        page->setField(QString::fromUtf8(name), text);

    // A blank box leaves the field as it stands; a date that does not read
    // ends the fill with nothing shown or printed.
    for (QLineEdit* box : {data1, data2}) {
        if (isBlankText(box->text()))
            continue;
        QString date;
        // Only the date part of the box text is formatted; a failure closes the filled template,
        // so nothing is printed or previewed.
        if (FormatDocDate(state_.messages(), reading::datePart(box->text()), date) != 0) {
            templates.close(kProtfp);
            return false;
        }
        page->setField(box->objectName(), date);
    }

    // The turnover boxes go in as typed, under their object names.
    for (QLineEdit* box : {oborot1, oborot2, oborota, oborotb, oborotc})
        page->setField(box->objectName(), box->text());

    const FirmSettings& firm = state_.firm;
    // The last three lines come from the firm settings and from the technician shown in s_tehn.
    page->setField(QStringLiteral("start2"), protfpFirmLine(firm.FirmNameDoc, firm.ServiceAddress));
    page->setField(QStringLiteral("start3"),
                   protfpTechnicianLine(s_tehn->currentText(), firm.TechnicianPhone));
    page->setField(QStringLiteral("start4"), protfpServiceSignatureLine(firm.FirmTown));
    return true;
}

void protFpMake::Prints_Click()
{
    // The currency check runs before the fill, so a mismatch never opens the template.
    if (!turnoverInProtocolCurrency() || !fillTemplate())
        return;
    QString error;
    if (!state_.templates().print(kProtfp, &error) && !error.isEmpty())
        state_.messages().inform(error);
}

void protFpMake::Exits_Click()
{
    close();
}

void protFpMake::Preview_Click()
{
    if (!turnoverInProtocolCurrency() || !fillTemplate())
        return;
    TemplateRegistry& templates = state_.templates();
    templates.preview(kProtfp);
    // The preview window, when there is one, takes kProtfpCaption as its title.
    if (QWidget* window = templates.previewWindow(kProtfp))
        window->setWindowTitle(kProtfpCaption);
}
