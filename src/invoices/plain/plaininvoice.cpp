/*
 * Builds the plain-invoice layout of 36 boxes that both plain-invoice windows share, and moves a
 * plain invoice between those boxes and a facturi row. buildPlainInvoiceBoxSet places captions and
 * line edits in twip coordinates and records each box by name in a PlainInvoiceBoxSet.
 * plainInvoiceBoxes fixes the order in which writeInvoiceBoxes stores the boxes and
 * showStoredPlainInvoice shows them. Each box name is used directly as its field name, so no
 * mapping table sits between them. openPlainInvoices chooses which database supplies the table,
 * and applyTotalEntry checks the total and writes it out in words.
 */
#include "invoices/plain/plaininvoice.h"

#include "common/dbfailure.h"
#include "common/procedures.h"
#include "common/recordstep.h"
#include "invoices/vat/invoicebrowsing.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/ui/messages.h"
#include "platform/ui/picturebutton.h"
#include "platform/ui/twips.h"
#include "register/fiscorastate.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace
{

// Every caption and box is 315 twips tall. Recipient rows sit 390 twips apart (600, 990, 1380, …),
// which leaves a 75-twip gap between them.
constexpr int kRowHeight = 315;
constexpr int kCaptionLeft = 120;
constexpr int kCaptionWidth = 1320;
// 1440 is kCaptionLeft + kCaptionWidth (120 + 1320), so a left-row box starts exactly where its
// caption ends.
constexpr int kBoxLeft = 1440;
constexpr int kFullWidth = 9180;
constexpr int kRightCaptionLeft = 5520;
// A right-row caption is kRightBoxLeft - kRightCaptionLeft = 1200 twips wide. Its box ends at 6720
// + 3900 = 10620, the same right edge as a full-width box (1440 + 9180).
constexpr int kRightBoxLeft = 6720;
constexpr int kHalfWidth = 3960;
constexpr int kRightHalfWidth = 3900;

// The item columns: box name stem, caption, left, width, alignment.
struct ItemColumn {
    const char* stem;
    const char* caption;
    int left, width;
    Qt::Alignment align;
};
// Each column starts where the one before it ends (120 + 420 = 540, 540 + 5160 = 5700, …). The
// last column ends at 10620, in line with the recipient boxes. Within each item row, the tab order
// follows this table's order.
const ItemColumn kItemColumns[] = {
    {"poz", "№", 120, 420, Qt::AlignHCenter},
    {"ime", "НАИМЕНОВАНИЕ НА СТОКАТА / УСЛУГАТА", 540, 5160, Qt::AlignLeft},
    {"br", "МЯРКА", 5700, 900, Qt::AlignHCenter},
    {"kol", "КОЛИЧ.", 6600, 900, Qt::AlignRight},
    {"edpr", "ЕДИН.ЦЕНА", 7500, 1500, Qt::AlignRight},
    {"st", "СТОЙНОСТ", 9000, 1620, Qt::AlignRight},
};
constexpr int kHeadingTop = 2640;
constexpr int kFirstItemTop = 2910;
// Item row r starts at 2910 + (r - 1) × 345. Row 4 starts at 3945 and ends at 4260, which is clear
// of the totals at 4380.
constexpr int kItemPitch = 345;

} // namespace

// Outside any namespace, as the resource initialiser must be.
static void initPlainInvoiceResources()
{
    // The buttons share the main window's pictures.
    Q_INIT_RESOURCE(register);
}

// The shared main database is used whenever it is open, and `own` is opened only otherwise. Two
// failures end the same way, with the chosen file's error text and nullptr: if `own` fails to
// open, or if the table cannot be opened.
std::unique_ptr<Recordset> openPlainInvoices(FiscoraState& state, Database& own, WrittenFields& written)
{
    Database& file = state.MainDatabase.isOpen() ? state.MainDatabase : own;
    if (&file == &own)
        own.open(state.folder(), kPlainInvoiceFile);
    std::unique_ptr<Recordset> invoices = file.isOpen() ? file.openTable(kPlainInvoiceTable) : nullptr;
    if (!invoices) {
        state.messages().inform(file.errorText());
        return nullptr;
    }
    written.check(state.messages(), *invoices,
                  QStringList{QStringLiteral("data"), QStringLiteral("dnumb")} + plainInvoiceBoxes());
    return invoices;
}

// The list is built once, on the first call. It takes the five recipient boxes, then the item
// boxes column by column (poz1..poz4, then ime1..ime4, and so on), then the seven totals and
// person boxes: 5 + 24 + 7 = 36.
const QStringList& plainInvoiceBoxes()
{
    static const QStringList boxes = [] {
        QStringList names = {QStringLiteral("firma"), QStringLiteral("dannbr"), QStringLiteral("adress"),
                             QStringLiteral("bulst"), QStringLiteral("mol")};
        for (const char* stem : {"poz", "ime", "br", "kol", "edpr", "st"})
            for (int row = 1; row <= 4; ++row)
                names.append(QString::fromLatin1(stem) + QString::number(row));
        names += {QStringLiteral("alll"),  QStringLiteral("typpl"),  QStringLiteral("slov1"),
                  QStringLiteral("slov2"), QStringLiteral("poluch"), QStringLiteral("oso1"),
                  QStringLiteral("oso2")};
        return names;
    }();
    return boxes;
}

// For example, 42 gives "00000042".
QString plainInvoiceNumberText(qint64 number)
{
    // A number of more than 8 digits keeps all of them.
    return QString::number(number).rightJustified(8, QLatin1Char('0'));
}

// Unlike plainInvoiceBoxes, this order goes row by row, taking each line's six columns from left
// to right. Consecutive pairs are chained with QWidget::setTabOrder. Every name must already be in
// `boxes`, which means the set must come from buildPlainInvoiceBoxSet.
void PlainInvoiceBoxSet::setTabOrder(const QList<QWidget*>& after) const
{
    QList<QWidget*> order;
    for (const char* name : {"firma", "dannbr", "bulst", "adress", "mol", "poluch", "oso1", "oso2"})
        order.append(box(QString::fromLatin1(name)));
    for (int row = 1; row <= 4; ++row)
        for (const ItemColumn& c : kItemColumns)
            order.append(box(QString::fromLatin1(c.stem) + QString::number(row)));
    for (const char* name : {"alll", "slov1", "slov2", "typpl"})
        order.append(box(QString::fromLatin1(name)));
    order += after;
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    box(QStringLiteral("firma"))->setFocus();
}

// Every label and edit is parented to `window`, which therefore owns them. The returned set only
// keeps pointers: the two labels, plus each box keyed by its object name.
PlainInvoiceBoxSet buildPlainInvoiceBoxSet(QWidget* window)
{
    initPlainInvoiceResources();
    const QFont font = windowFont(QStringLiteral("Arial"), 9, true);
    PlainInvoiceBoxSet set;

    auto caption = [&](const QString& text, int left, int top, int width) {
        auto* label = new QLabel(text, window);
        label->setFont(font);
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(twipsRect(left, top, width, kRowHeight));
        return label;
    };
    auto box = [&](const QString& name, int left, int top, int width, Qt::Alignment align) {
        auto* edit = new QLineEdit(window);
        edit->setObjectName(name);
        edit->setFont(font);
        edit->setAlignment(align | Qt::AlignVCenter);
        edit->setGeometry(twipsRect(left, top, width, kRowHeight));
        set.boxes.insert(name, edit);
        return edit;
    };
    auto leftRow = [&](const char* text, const char* name, int top, int width) {
        caption(QString::fromUtf8(text), kCaptionLeft, top, kCaptionWidth);
        box(QString::fromLatin1(name), kBoxLeft, top, width, Qt::AlignLeft);
    };
    auto rightRow = [&](const char* text, const char* name, int top) {
        caption(QString::fromUtf8(text), kRightCaptionLeft, top, kRightBoxLeft - kRightCaptionLeft);
        box(QString::fromLatin1(name), kRightBoxLeft, top, kRightHalfWidth, Qt::AlignLeft);
    };

    // The header: number and date, neither of them typed.
    const QFont headerFont = windowFont(QStringLiteral("Arial"), 12, true);
    // The caption lambda sets the 9-point font, so this call replaces it afterwards with the
    // 12-point header font.
    caption(QStringLiteral("ФАКТУРА №"), 120, 120, 1800)->setFont(headerFont);
    set.fnmb = new QLabel(window);
    set.fnmb->setObjectName(QStringLiteral("fnmb"));
    set.fnmb->setFont(headerFont);
    set.fnmb->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    set.fnmb->setGeometry(twipsRect(1980, 120, 1800, 375));
    caption(QStringLiteral("Дата"), 4080, 120, 720)->setFont(headerFont);
    set.data = new QLabel(window);
    set.data->setObjectName(QStringLiteral("data"));
    set.data->setFont(headerFont);
    set.data->setAlignment(Qt::AlignCenter);
    set.data->setGeometry(twipsRect(4800, 120, 2100, 375));

    // The recipient and the persons.
    leftRow("ПОЛУЧАТЕЛ", "firma", 600, kFullWidth);
    leftRow("№ от НДР", "dannbr", 990, kHalfWidth);
    rightRow("БУЛСТАТ", "bulst", 990);
    leftRow("Адрес", "adress", 1380, kFullWidth);
    leftRow("М.О.Л.", "mol", 1770, kHalfWidth);
    rightRow("Получил", "poluch", 1770);
    leftRow("ОСО", "oso1", 2160, kHalfWidth);
    rightRow("ОСО", "oso2", 2160);

    // The item lines under their headings.
    for (const ItemColumn& c : kItemColumns) {
        caption(QString::fromUtf8(c.caption), c.left, kHeadingTop, c.width);
        for (int row = 1; row <= 4; ++row)
            box(QString::fromLatin1(c.stem) + QString::number(row), c.left,
                kFirstItemTop + (row - 1) * kItemPitch, c.width, c.align);
    }

    // The totals: the words at the left, the figure under the value column.
    caption(QStringLiteral("СЛОВОМ"), kCaptionLeft, 4380, kCaptionWidth);
    // slov1 spans 1440 to 7380 and slov2 spans 120 to 7380. Both words boxes therefore end just
    // left of the 7500 captions.
    box(QStringLiteral("slov1"), kBoxLeft, 4380, 5940, Qt::AlignLeft);
    caption(QStringLiteral("ВСИЧКО :"), 7500, 4380, 1500);
    box(QStringLiteral("alll"), 9000, 4380, 1620, Qt::AlignRight);
    box(QStringLiteral("slov2"), kCaptionLeft, 4770, 7260, Qt::AlignLeft);
    caption(QStringLiteral("ПЛАЩАНЕ :"), 7500, 4770, 1500);
    box(QStringLiteral("typpl"), 9000, 4770, 1620, Qt::AlignHCenter);
    return set;
}

QPushButton* plainInvoiceButton(QWidget* window, const char* name, const char* icon, const QString& tip,
                                int left, int top)
{
    return pictureButton(window, QString::fromLatin1(name),
                         QStringLiteral(":/register/icons/%1.svg").arg(QLatin1String(icon)), tip,
                         twipsRect(left, top, 615, 615));
}

bool applyTotalEntry(Messages& messages, QLineEdit* alll, QLineEdit* slov1, Currency currency)
{
    QString figure;
    // When ParseAmount returns nonzero, the function returns false without writing anything.
    if (ParseAmount(messages, TrimBlanks(alll->text()), figure) != 0)
        return false;
    // An amount that rounds to nothing is no amount either.
    if (figure == QLatin1String("0,00")) {
        messages.inform(QStringLiteral("Грешнa цифра.")); // Latin "a", as ParseAmount says it
        return false;
    }
    // The figure is written back in its parsed form with a trailing blank, so "12.5" would come
    // back as the parsed two-decimal text plus ' '.
    alll->setText(figure + QLatin1Char(' '));
    QString words;
    AmountInWords(messages, figure, words, currency);
    slov1->setText(words);
    // AmountInWords refuses an amount text of 16 or more characters.
    return figure.size() < 16;
}

// Each box text is written as-is, except that a text of only blanks becomes a null QVariant. For
// example, " " clears its field rather than storing a blank.
void writeInvoiceBoxes(Recordset& invoice, const PlainInvoiceBoxSet& set)
{
    for (const QString& name : plainInvoiceBoxes()) {
        const QString text = set.box(name)->text();
        invoice.setValue(name, isBlankText(text) ? QVariant() : QVariant(text));
    }
}

Currency showStoredPlainInvoice(Messages& messages, const PlainInvoiceBoxSet& set, const ShownRow& row)
{
    // The date label is reset first. A blank or unformattable date then shows as a blank instead
    // of the previously shown invoice's date.
    set.data->setText(QStringLiteral(" "));
    const QVariant date = row.value(QStringLiteral("data"));
    QString shown;
    if (!isBlankValue(date) && FormatDocDate(messages, date.toString(), shown) == 0)
        set.data->setText(shown);
    for (const QString& name : plainInvoiceBoxes()) {
        QLineEdit* box = set.box(name);
        const QVariant value = row.value(name);
        // A null or blank field is shown as a single blank. The cursor is put back at 0 so long
        // texts show from their start.
        box->setText(isBlankValue(value) ? QStringLiteral(" ") : value.toString());
        box->setCursorPosition(0);
    }
    return storedInvoiceCurrency(date, row.value(QStringLiteral("slov1")));
}
