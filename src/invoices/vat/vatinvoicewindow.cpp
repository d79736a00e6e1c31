/*
 * Builds the fixed-layout VAT invoice form shared by the issue and register windows, and handles
 * focus and Enter in its fields. The constructor lays out headings, header boxes, payment check
 * boxes and InvoiceLines item lines. Every data box and value label is kept in boxes_ by its
 * control name, so boxText, setBoxText and the invoice field table can reach it by name. The Enter
 * cycle is then fixed. eventFilter hands focus-in and Enter to Field_GotFocus and Field_KeyPress,
 * and Enter in a quantity or price box runs RecalcInvoiceTotals before focus moves on.
 * openInvoiceTable holds maint.db open for the window's life, and closeInvoiceTable or closeEvent
 * releases it.
 */
#include "invoices/vat/vatinvoicewindow.h"

#include "common/procedures.h"
#include "common/recordstep.h"
#include "invoices/vat/invoicebrowsing.h"
#include "invoices/vat/invoicerecord.h"
#include "platform/ui/messages.h"
#include "platform/ui/palette.h"
#include "platform/ui/picturebutton.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "platform/ui/windowsetup.h"
#include "register/fiscorastate.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>

// Q_INIT_RESOURCE has to be expanded outside any namespace, so it sits in this file-level
// function, and every window constructor calls it before any picture button is made.
static void initVatInvoiceResources()
{
    // The buttons share the main window's pictures.
    Q_INIT_RESOURCE(register);
}

namespace
{

// Window size in twips. The bottom button row starts at kButtonTop.
constexpr int kWidth = 10575;
constexpr int kHeight = 7365;
constexpr int kButtonTop = 6660;
// The character code Enter is reported as in KeyAscii; Field_KeyPress and the per-column handlers
// compare against it.
constexpr int kEnter = 13;


// One fixed white-on-window-colour heading: its object name, its UTF-8 caption and its twip
// geometry.
struct Heading {
    const char* name;
    const char* caption;
    int left, top, width, height;
};
// Label13's width differs in the register; see buildInvoice.
const Heading kHeadings[] = {
    {"Label1", "ДАНЪЧНА ФАКТУРА №  ", 0, 0, 6435, 375},
    {"Label4", "Дата", 8040, 0, 555, 375},
    {"Label6", "ПОЛУЧАТЕЛ", 0, 360, 1095, 375},
    {"Label8", "Адрес", 0, 720, 1095, 375},
    {"Label7", "№ от НДР", 0, 1080, 1095, 375},
    {"Label3", "БУЛСТАТ", 5220, 1080, 1215, 375},
    {"Label9(0)", "М.О.Л.", 0, 1440, 1095, 375},
    {"Label9(1)", "М.О.Л.", 5220, 1440, 1215, 375},
    {"Label10", "Получил", 0, 1800, 1095, 375},
    {"Label2", "ОСО", 5220, 1800, 1215, 375},
    {"Label11", "ОСО", 0, 2160, 1095, 375},
    {"Label20(0)", "ПЛАЩАНЕ :", 5220, 2160, 1215, 375},
    {"Label20(1)", "в брой", 6720, 2160, 1335, 375},
    {"Label20(2)", "с пл. нареждане", 8340, 2160, 2235, 375},
    {"Label12", "№", 0, 2520, 1155, 315},
    {"Label13", "НАИМЕНОВАНИЕ НА СТОКАТА / УСЛУГАТА", 1080, 2520, 5355, 315},
    {"Label14", "МЯРКА", 6420, 2520, 795, 315},
    {"Label15", "КОЛИЧ.", 7200, 2520, 855, 315},
    {"Label16", "ЕДИН.ЦЕНА", 8040, 2520, 1155, 315},
    {"Label17", "СТОЙНОСТ", 9180, 2520, 1395, 315},
    {"Label18", "СУМА", 8040, 5520, 1155, 375},
    {"Label5", "ДДС 20%", 8040, 5880, 1155, 375},
    {"Label21", "ВСИЧКО", 8040, 6240, 1155, 375},
    {"Label19", "СЛОВОМ", 0, 5520, 1095, 315},
};

int lineTop(int i)
{
    return 2820 + 300 * i;
}

} // namespace

VatInvoiceWindow::VatInvoiceWindow(FiscoraState& state, const QString& designName, const QString& caption,
                                   Kind kind)
    : WorkingWindow(state.windows(), designName), state_(state)
{
    // The pictures must be registered before subclasses add their buttons. buildEnterCycle must
    // run after buildInvoice, because it lists the controls that buildInvoice creates.
    initVatInvoiceResources();
    setUpFixedWindow(this, caption, kWidth, kHeight);
    buildInvoice(kind);
    buildEnterCycle();
}

VatInvoiceWindow::~VatInvoiceWindow() = default;

void VatInvoiceWindow::buildInvoice(Kind kind)
{
    // The register window widens the goods column by 60 twips. The same width is used for the
    // Label13 heading and every ime1 box, so they stay aligned.
    const int goodsWidth = kind == Kind::Register ? 5415 : 5355;

    // Created first, so every later sibling is stacked above it and the frame acts as the form's
    // background.
    auto* Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setStyleSheet(
        QStringLiteral("QFrame#Shape1 { background-color: %1; border: none; }").arg(styleRgb(kFiscoraWindow)));
    Shape1->setGeometry(twipsRect(0, 0, kWidth, 7335));

    const QFont headingFont = windowFont(QStringLiteral("Arial"), 9, true);
    for (const Heading& h : kHeadings) {
        auto* l = new QLabel(QString::fromUtf8(h.caption), this);
        l->setObjectName(QString::fromLatin1(h.name));
        l->setTextFormat(Qt::PlainText);
        l->setFont(headingFont);
        l->setStyleSheet(QStringLiteral("color: white; background-color: %1;").arg(styleRgb(kFiscoraWindow)));
        // Only the title is right-aligned, so "№" ends next to the number label fnmb, which starts
        // at 6420.
        const bool title = l->objectName() == QLatin1String("Label1");
        l->setAlignment((title ? Qt::AlignRight : Qt::AlignHCenter) | Qt::AlignVCenter);
        const int width = l->objectName() == QLatin1String("Label13") ? goodsWidth : h.width;
        l->setGeometry(twipsRect(h.left, h.top, width, h.height));
    }

    const QFont boxFont = windowFont(QStringLiteral("Arial"), 9, true, true);
    const QFont valueFont = windowFont(QStringLiteral("Arial"), 9, true);
    // Each edit box is watched by this window, so its focus and Enter events reach eventFilter. It
    // is also stored in boxes_ under its name for boxText and setBoxText.
    auto box = [&](const QString& name, int left, int top, int width, int height,
                   Qt::Alignment align = Qt::AlignLeft) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setFont(boxFont);
        e->setStyleSheet(boxStyleSheet(QStringLiteral("QLineEdit")));
        e->setAlignment(align | Qt::AlignVCenter);
        e->setGeometry(twipsRect(left, top, width, height));
        e->installEventFilter(this);
        boxes_.insert(name, e);
        return e;
    };
    // Value labels show computed or stored values. They are in boxes_ for reading and writing, but
    // they are not watched because they never take focus.
    auto value = [&](const QString& name, int left, int top, int width, int height, Qt::Alignment align) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        l->setTextFormat(Qt::PlainText);
        l->setFont(valueFont);
        l->setStyleSheet(boxStyleSheet(QStringLiteral("QLabel"), QStringLiteral("padding: 0 2px;")));
        l->setAlignment(align | Qt::AlignVCenter);
        l->setGeometry(twipsRect(left, top, width, height));
        boxes_.insert(name, l);
        return l;
    };
    // Check boxes are watched for Enter but are not in boxes_. Their state is read and set only
    // through cashTicked, orderTicked and setTicks.
    auto check = [&](const QString& name, int left, int top) {
        auto* c = new QCheckBox(this);
        c->setObjectName(name);
        c->setGeometry(twipsRect(left, top, 195, 195));
        c->installEventFilter(this);
        return c;
    };

    fnmb = value(QStringLiteral("fnmb"), 6420, 0, 1635, 375, Qt::AlignRight);
    data = value(QStringLiteral("data"), 8580, 0, 1995, 375, Qt::AlignHCenter);
    firma1 = box(QStringLiteral("firma1"), 1080, 360, 9495, 375);
    adress1 = box(QStringLiteral("adress1"), 1080, 720, 9495, 375);
    dannbr1 = box(QStringLiteral("dannbr1"), 1080, 1080, 4155, 375);
    bulst1 = box(QStringLiteral("bulst1"), 6420, 1080, 4155, 375);
    mol1 = box(QStringLiteral("mol1"), 1080, 1440, 4155, 375);
    mol2 = box(QStringLiteral("mol2"), 6420, 1440, 4155, 375);
    poluch1 = box(QStringLiteral("poluch1"), 1080, 1800, 4155, 375);
    oso2 = box(QStringLiteral("oso2"), 6420, 1800, 4155, 375);
    oso1 = box(QStringLiteral("oso1"), 1080, 2160, 4155, 375);
    bi1 = check(QStringLiteral("bi1(0)"), 6480, 2220);
    narr1 = check(QStringLiteral("narr1(0)"), 8100, 2220);

    for (int i = 0; i < InvoiceLines; ++i) {
        const int top = lineTop(i);
        poz1[i] = box(invoiceElement(QStringLiteral("poz1"), i), 0, top, 1155, 330, Qt::AlignHCenter);
        ime1[i] = box(invoiceElement(QStringLiteral("ime1"), i), 1080, top, goodsWidth, 330);
        br1[i] = box(invoiceElement(QStringLiteral("br1"), i), 6420, top, 795, 315, Qt::AlignHCenter);
        kol1[i] = box(invoiceElement(QStringLiteral("kol1"), i), 7200, top, 855, 315, Qt::AlignRight);
        edpr1[i] = box(invoiceElement(QStringLiteral("edpr1"), i), 8040, top, 1155, 315, Qt::AlignRight);
        st1[i] = value(invoiceElement(QStringLiteral("st1"), i), 9180, top, 1395, 315, Qt::AlignRight);
    }
    // Totals shown under the lines: RecalcInvoiceTotals fills them with the net sum, the VAT and
    // the grand total.
    Label22 = value(QStringLiteral("Label22"), 9180, 5520, 1395, 375, Qt::AlignRight);
    Label23 = value(QStringLiteral("Label23"), 9180, 5880, 1395, 375, Qt::AlignRight);
    Label24 = value(QStringLiteral("Label24"), 9180, 6240, 1395, 375, Qt::AlignRight);

    slov1 = new QPlainTextEdit(this);
    slov1->setObjectName(QStringLiteral("slov1"));
    slov1->setFont(boxFont);
    slov1->setStyleSheet(boxStyleSheet(QStringLiteral("QPlainTextEdit")));
    // Tab leaves the words box instead of inserting a tab. Enter is taken by eventFilter, so it
    // never enters text here either.
    slov1->setTabChangesFocus(true);
    slov1->setGeometry(twipsRect(1080, 5520, 6975, 1095));
    slov1->installEventFilter(this);
    boxes_.insert(QStringLiteral("slov1"), slov1);
}

void VatInvoiceWindow::buildEnterCycle()
{
    // The Enter order differs from the layout. After the left column it visits mol2, oso2 and the
    // two ticks, then each item line from left to right, and finally slov1. moveFocusAfter wraps
    // from slov1 back to firma1.
    enterCycle_ = {firma1, adress1, dannbr1, bulst1, mol1, poluch1, oso1, mol2, oso2, bi1, narr1};
    for (int i = 0; i < InvoiceLines; ++i)
        enterCycle_ += {poz1[i], ime1[i], br1[i], kol1[i], edpr1[i]};
    enterCycle_ += slov1;
}

void VatInvoiceWindow::setTabOrderWith(const QVector<QWidget*>& after)
{
    // The Tab chain starts at ime1[0], where showEvent puts the first focus. It runs through the
    // lines, the words and the header, closes at poz1[0], and then continues into the caller's
    // controls (`after`).
    QVector<QWidget*> order = {ime1[0], br1[0], kol1[0], edpr1[0]};
    for (int i = 1; i < InvoiceLines; ++i)
        order += {poz1[i], ime1[i], br1[i], kol1[i], edpr1[i]};
    order += {slov1, firma1, adress1, dannbr1, bulst1, mol1, poluch1, oso1, mol2, oso2, bi1, narr1, poz1[0]};
    order += after;
    // Each call links one pair of neighbours, so the whole list becomes a single chain in this
    // order.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

// The icon is the resource ":/register/icons/<icon>.svg". It is drawn 8 pixels smaller than the
// button's height in each direction.
QPushButton* VatInvoiceWindow::addButton(const char* name, const char* icon, const char* tip, int left,
                                         int width)
{
    const QRect r = twipsRect(left, kButtonTop, width, 615);
    auto* button = pictureButton(this, QString::fromLatin1(name),
                                 QStringLiteral(":/register/icons/%1.svg").arg(QLatin1String(icon)),
                                 QString::fromUtf8(tip), r, QSize(r.height() - 8, r.height() - 8));
    // With tab-only focus, clicking the button leaves focus, and its selection, in the box being
    // edited.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

bool VatInvoiceWindow::openInvoiceTable(const QStringList& alsoWritten)
{
    // Any earlier set is dropped before the file is reopened, so it never refers to a closed
    // database.
    InvoiceRecordset.reset();
    if (InvoiceDatabase.open(state_.folder(), kInvoiceFile))
        InvoiceRecordset = InvoiceDatabase.openTable(kInvoiceTable);
    if (InvoiceRecordset) {
        // The list of written fields is the caller's extra fields, then every text field, then the
        // two payment flags. These are exactly what writeInvoiceInto sets.
        QStringList written = alsoWritten;
        for (const InvoiceTextField& f : invoiceTextFields())
            written << f.field;
        written << QStringLiteral("broi1") << QStringLiteral("nar1");
        Written.clear();
        // Only the outcome is recorded here. The header has every save ask Written before writing,
        // and the window opens either way.
        Written.check(state_.messages(), *InvoiceRecordset, written);
        return true;
    }
    // On failure the message is shown first, then both the set and the database are released, so
    // InvoiceRecordset is left null.
    state_.messages().inform(InvoiceDatabase.errorText());
    closeInvoiceTable();
    return false;
}

void VatInvoiceWindow::closeInvoiceTable()
{
    // The set is released before its database is closed.
    InvoiceRecordset.reset();
    InvoiceDatabase.close();
}

void VatInvoiceWindow::closeEvent(QCloseEvent* event)
{
    closeInvoiceTable();
    event->accept();
}

QString VatInvoiceWindow::boxText(const QString& name) const
{
    // An unknown name finds no widget in boxes_ and is passed on as null.
    return controlText(boxes_.value(name));
}

void VatInvoiceWindow::setBoxText(const QString& name, const QString& text)
{
    // An unknown name, or a widget of another type, falls through every cast, and the call does
    // nothing.
    QWidget* control = boxes_.value(name);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(text);
        // A long text is seen from its start, as a box shows a value it is given.
        edit->setCursorPosition(0);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        plain->setPlainText(text);
    }
}

bool VatInvoiceWindow::writeInvoiceInto(Recordset& rows, bool blankAsBlank) const
{
    const QVector<InvoiceTextField>& fields = invoiceTextFields();
    // A box with text is stored as typed. A blank box is skipped and counts as success, unless
    // blankAsBlank is set, in which case a single blank is stored. For example, an empty mol2 box
    // with blankAsBlank writes " ".
    auto writeText = [&](const InvoiceTextField& f) {
        const QString text = boxText(f.control);
        if (!isBlankText(text))
            return rows.setValue(f.field, text);
        return !blankAsBlank || rows.setValue(f.field, QStringLiteral(" "));
    };
    // The first field that cannot be set stops the write. Fields set before it stay set in the
    // row.
    for (int i = 0; i < InvoiceFieldsBeforeFlags; ++i)
        if (!writeText(fields[i]))
            return false;
    // Both flags are stored as 1 or 0 between the first 62 text fields and the rest, which keeps
    // the record's field order.
    if (!rows.setValue(QStringLiteral("broi1"), cashTicked() ? 1 : 0) ||
        !rows.setValue(QStringLiteral("nar1"), orderTicked() ? 1 : 0))
        return false;
    for (qsizetype i = InvoiceFieldsBeforeFlags; i < fields.size(); ++i)
        if (!writeText(fields[i]))
            return false;
    return true;
}

bool VatInvoiceWindow::cashTicked() const
{
    return bi1->isChecked();
}

bool VatInvoiceWindow::orderTicked() const
{
    return narr1->isChecked();
}

void VatInvoiceWindow::setTicks(bool cash, bool order)
{
    bi1->setChecked(cash);
    narr1->setChecked(order);
}

bool VatInvoiceWindow::RecalcInvoiceTotals(Currency currency)
{
    // The reading works on copies of the quantity and price texts. It may rewrite them, so the
    // copies are compared back before the boxes are touched.
    InvoiceAmounts a;
    for (int i = 0; i < InvoiceLines; ++i) {
        a.kol[i] = kol1[i]->text();
        a.edpr[i] = edpr1[i]->text();
    }
    const bool ok = recalcInvoiceAmounts(state_.messages(), a, currency);
    for (int i = 0; i < InvoiceLines; ++i) {
        // Only a box the reading rewrote changes, so a box left as typed keeps its caret.
        if (kol1[i]->text() != a.kol[i])
            kol1[i]->setText(a.kol[i]);
        if (edpr1[i]->text() != a.edpr[i])
            edpr1[i]->setText(a.edpr[i]);
        // Line values, totals and words are replaced even when ok is false, so they always show
        // what the last reading produced.
        st1[i]->setText(a.st[i]);
    }
    Label22->setText(a.neto);
    Label23->setText(a.dds);
    Label24->setText(a.alll);
    slov1->setPlainText(a.slov);
    return ok;
}

bool VatInvoiceWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Only the watched invoice controls arrive here: the edit boxes, the check boxes and slov1.
    auto* control = qobject_cast<QWidget*>(watched);
    if (control && event->type() == QEvent::FocusIn) {
        // A focus-in is handled but not consumed, so the box still receives it.
        Field_GotFocus(control, static_cast<QFocusEvent*>(event)->reason());
    } else if (control && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter only moves on: it never breaks a line in the words box.
            Field_KeyPress(control, kEnter);
            // Consumed, so no widget, slov1 included, handles Enter by itself.
            return true;
        }
    }
    return WorkingWindow::eventFilter(watched, event);
}

void VatInvoiceWindow::showEvent(QShowEvent* event)
{
    WorkingWindow::showEvent(event);
    // focusSet_ makes this happen only at the first show. A window shown again keeps the focus the
    // user left.
    if (!focusSet_) {
        focusSet_ = true;
        ime1[0]->setFocus(Qt::OtherFocusReason);
    }
}

void VatInvoiceWindow::Field_GotFocus(QWidget* control, Qt::FocusReason reason)
{
    // In slov1 a select-all would let the next keystroke wipe the words, so the caret goes to the
    // end instead.
    if (control == slov1) {
        // The words box puts the caret after its text, selecting nothing.
        QTextCursor cursor = slov1->textCursor();
        cursor.movePosition(QTextCursor::End);
        slov1->setTextCursor(cursor);
        return;
    }
    auto* edit = qobject_cast<QLineEdit*>(control);
    // Check boxes and other non-text controls get nothing on focus.
    if (!edit)
        return;
    edit->selectAll();
    // A click places the caret after the focus arrives; select once it has.
    if (reason == Qt::MouseFocusReason)
        QTimer::singleShot(0, edit, [edit] {
            if (edit->hasFocus())
                edit->selectAll();
        });
}

void VatInvoiceWindow::Field_KeyPress(QWidget* control, int KeyAscii)
{
    // Quantity and price boxes go to their own handlers, which recalculate before moving. Every
    // other control only moves on.
    for (int i = 0; i < InvoiceLines; ++i) {
        if (control == kol1[i])
            return kol1_KeyPress(i, KeyAscii);
        if (control == edpr1[i])
            return edpr1_KeyPress(i, KeyAscii);
    }
    // Every caller passes kEnter, but other codes are ignored.
    if (KeyAscii == kEnter)
        moveFocusAfter(control);
}

void VatInvoiceWindow::kol1_KeyPress(int Index, int KeyAscii)
{
    if (KeyAscii != kEnter)
        return;
    // The recalculation's answer is not awaited: focus moves on even when a reading failed and its
    // message was shown.
    RecalcInvoiceTotals(invoiceCurrency());
    moveFocusAfter(kol1[Index]);
}

void VatInvoiceWindow::edpr1_KeyPress(int Index, int KeyAscii)
{
    if (KeyAscii != kEnter)
        return;
    RecalcInvoiceTotals(invoiceCurrency());
    moveFocusAfter(edpr1[Index]);
}

void VatInvoiceWindow::moveFocusAfter(QWidget* control)
{
    // A control outside the cycle gives -1, and focus stays where it is.
    const qsizetype at = enterCycle_.indexOf(control);
    if (at < 0)
        return;
    // The modulo wraps the cycle: from slov1, the last entry, focus goes to index 0, which is
    // firma1.
    QWidget* next = enterCycle_[(at + 1) % enterCycle_.size()];
    next->setFocus(Qt::OtherFocusReason);
    // A window that is not the active one gets no focus event; its box is
    // still prepared as the focus would.
    if (!isActiveWindow())
        Field_GotFocus(next, Qt::OtherFocusReason);
}

Currency VatInvoiceWindow::showStoredInvoice(const ShownRow& row)
{
    // Blank stored values are shown as a single blank, the same way writeInvoiceInto with
    // blankAsBlank stores them.
    const QString blank = QStringLiteral(" ");
    const QVariant date = row.value(QStringLiteral("data"));
    if (isBlankValue(date)) {
        data->setText(blank);
    } else {
        QString shown;
        const int status = FormatDocDate(state_.messages(), date.toString(), shown);
        // The label is blanked before the result is known. A date that FormatDocDate rejects
        // (non-zero status) therefore leaves " ", not the previous invoice's date.
        data->setText(blank);
        if (status == 0)
            data->setText(shown);
    }

    for (const InvoiceTextField& f : invoiceTextFields()) {
        // poluch2 is only a copy of oso2; the window shows oso2 itself.
        if (f.field == QLatin1String("poluch2"))
            continue;
        const QVariant value = row.value(f.field);
        setBoxText(f.control, isBlankValue(value) ? blank : value.toString());
    }
    // Anything but a stored "no" ticks its box.
    auto ticked = [&](const char* name) {
        const QVariant value = row.value(QString::fromLatin1(name));
        // A null flag is shown ticked. For example, broi1 null gives ticked, 0 gives unticked and
        // 2 gives ticked.
        return value.isNull() || value.toLongLong() != 0;
    };
    setTicks(ticked("broi1"), ticked("nar1"));
    // The currency is judged from the stored date and the stored words. The window does not set
    // it.
    return storedInvoiceCurrency(date, row.value(QStringLiteral("slov1")));
}
