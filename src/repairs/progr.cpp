/*
 * Builds a fixed window of boxes for a reprogramming, prints a two-copy protocol from them and
 * from the main window's device and owner fields, and stores the reprogramming as a line of the
 * dosie table in sets.db. Form_Load resets each opening: it forgets earlier appended lines, sets
 * the date and hour boxes from the clock and checks the fields listed in kWritten, and
 * Update_Click consults that check before every save. Prints_Click fills the Prot_progr template
 * afresh and closes it after printing. Update_Click appends a line on the first save for a
 * contract, keeps its stamp in appendedLines_ and later rewrites that row instead of adding
 * another.
 */
#include "repairs/progr.h"

#include "common/dbfailure.h"
#include "common/procedures.h"
#include "common/recordstep.h"
#include "platform/db/database.h"
#include "platform/print/templateregistry.h"
#include "platform/ui/clock.h"
#include "platform/ui/messages.h"
#include "platform/ui/palette.h"
#include "platform/ui/picturebutton.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "platform/ui/windowsetup.h"
#include "register/fiscorastate.h"
#include "repairs/dossierrow.h"
#include "repairs/progrtemplate.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <iterator>

// Q_INIT_RESOURCE cannot be expanded inside a namespace, so this stays at file scope outside the
// anonymous namespace; the constructor calls it before buildControls loads any button picture from
// the register resource.
static void initProgrResources()
{
    // The buttons share the main window's pictures.
    Q_INIT_RESOURCE(register);
}

namespace
{

// Window and box sizes are in twips, the unit that twipsRect and setUpFixedWindow take; every
// geometry in buildControls is laid out against kWindowWidth.
constexpr int kWindowWidth = 9120;
constexpr int kWindowHeight = 5835;
constexpr int kBoxHeight = 330;

// A text trimmed, or a single blank when nothing is left: the dossier's
// form of an empty value.
QString dossierValue(const QString& text)
{
    // For example "  abc " gives "abc", and "   " or "" gives " ", so no stored field is ever
    // written empty.
    const QString t = text.trimmed();
    return t.isEmpty() ? QStringLiteral(" ") : t;
}

// The dossier fields a reprogramming line stores, in the order it writes them.
const char* const kWritten[] = {"datain", "hourin", "remont", "dataend", "hourend", "dataout", "hourout", "dognmbr"};

} // namespace

// state_ is a reference, so the FiscoraState must outlive the window.
Progr::Progr(FiscoraState& state) : WorkingWindow(state.windows(), QStringLiteral("Progr")), state_(state)
{
    // Resources load first so the picture buttons find their icons; centring comes last, once the
    // fixed size is set.
    initProgrResources();
    setUpFixedWindow(this, QStringLiteral("Попълване и издаване на Протокол за препрограмиране"),
                     kWindowWidth, kWindowHeight, kFiscoraWindow);
    buildControls();
    centreOnScreen(this);
}

void Progr::buildControls()
{
    // The lambdas below capture these fonts and the style sheet by reference, so they are built
    // once and shared by every control.
    const QFont labelFont = windowFont(QStringLiteral("Arial"), 9, true);
    const QFont boxFont = windowFont(QStringLiteral("Arial"), 9.75, true);
    const QString boxStyle = boxStyleSheet();

    auto label = [&](const QString& text, QRect r) {
        auto* l = new QLabel(text, this);
        l->setFont(labelFont);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        l->setStyleSheet(QStringLiteral("color: white;"));
        l->setGeometry(r);
        return l;
    };
    auto lineEdit = [&](const char* name, QRect r) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setFont(boxFont);
        e->setStyleSheet(boxStyle);
        e->setGeometry(r);
        return e;
    };
    auto textBlock = [&](const char* name, QRect r) {
        auto* e = new QPlainTextEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setFont(boxFont);
        e->setStyleSheet(boxStyle);
        e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        e->setTabChangesFocus(true);
        e->setGeometry(r);
        return e;
    };
    // Every button is a 615-twip square; TabFocus lets it take focus from the keyboard only, so a
    // click does not pull focus out of the box being edited.
    auto button = [&](const char* name, const char* icon, const QString& tip, int left, int top) {
        auto* b = pictureButton(this, QString::fromLatin1(name),
                                QStringLiteral(":/register/icons/%1.svg").arg(QLatin1String(icon)), tip,
                                twipsRect(left, top, 615, 615));
        b->setFocusPolicy(Qt::TabFocus);
        return b;
    };

    auto* title =
        label(QStringLiteral("Протокол за препрограмиране"), twipsRect(120, 90, kWindowWidth - 240, 400));
    title->setObjectName(QStringLiteral("Title"));
    title->setFont(windowFont(QStringLiteral("Arial"), 12, true));

    // With kWindowWidth 9120: width is 8880, half is (8880 - 120) / 2 = 4380 and rightLeft is 120
    // + 4380 + 120 = 4620, leaving a 120-twip gap between the columns.
    const int left = 120, width = kWindowWidth - 240, half = (width - 120) / 2;
    const int rightLeft = left + half + 120;

    label(QStringLiteral("Промени в обстоятелствата налагащи препрограмирането"),
          twipsRect(left, 540, width, 255));
    Promeni = textBlock("Promeni", twipsRect(left, 810, width, 1035));

    label(QStringLiteral("Състояние на пломбата"), twipsRect(left, 1920, half, 255));
    Plomba = lineEdit("Plomba", twipsRect(left, 2190, half, kBoxHeight));
    label(QStringLiteral("Отчетен оборот до момента"), twipsRect(rightLeft, 1920, half, 255));
    Oborot = lineEdit("Oborot", twipsRect(rightLeft, 2190, half, kBoxHeight));

    label(QStringLiteral("ОПИСАНИЕ НА ИЗВЪРШЕНИТЕ ПРЕПРОГРАМИРАНИЯ И ОПЕРАЦИИ ЗА ИЗПРОБВАНЕ"),
          twipsRect(left, 2640, width, 255));
    remont1 = textBlock("remont1", twipsRect(left, 2910, width, 1035));

    // One label over each date and its hour.
    const int dateWidth = 1800, hourWidth = 900;
    const int pairWidth = dateWidth + 60 + hourWidth;
    // Each date and hour pair is 1800 + 60 + 900 = 2760 wide and is centred under its half-width
    // label: inLeft = 120 + (4380 - 2760) / 2 = 930, and outLeft = 4620 + 810 = 5430.
    const int inLeft = left + (half - pairWidth) / 2, outLeft = rightLeft + (half - pairWidth) / 2;
    label(QStringLiteral("Дата и час начало"), twipsRect(left, 4020, half, 255));
    datain1 = lineEdit("datain1", twipsRect(inLeft, 4290, dateWidth, kBoxHeight));
    hourin1 = lineEdit("hourin1", twipsRect(inLeft + dateWidth + 60, 4290, hourWidth, kBoxHeight));
    label(QStringLiteral("Дата и час на получаване от клиента"), twipsRect(rightLeft, 4020, half, 255));
    dataout1 = lineEdit("dataout1", twipsRect(outLeft, 4290, dateWidth, kBoxHeight));
    hourout1 = lineEdit("hourout1", twipsRect(outLeft + dateWidth + 60, 4290, hourWidth, kBoxHeight));
    for (QLineEdit* box : {datain1, hourin1, dataout1, hourout1})
        box->setAlignment(Qt::AlignCenter);

    const int buttonsTop = 4980;
    // Three 615 buttons with two 240 gaps are centred: (9120 - 1845 - 480) / 2 = 3397 by integer
    // division, and each next button sits 615 + 240 = 855 further right.
    const int buttonsLeft = (kWindowWidth - 3 * 615 - 2 * 240) / 2;
    auto* prints = button("Prints", "print", QStringLiteral("Отпечатва протокол за препрограмиране"),
                          buttonsLeft, buttonsTop);
    auto* update = button("Update", "save", QStringLiteral("Записва данните в електронното досие"),
                          buttonsLeft + 855, buttonsTop);
    auto* exits = button("Exits", "exit", QStringLiteral("Изход"), buttonsLeft + 1710, buttonsTop);

    setTabOrder(Promeni, Plomba);
    setTabOrder(Plomba, Oborot);
    setTabOrder(Oborot, remont1);
    setTabOrder(remont1, datain1);
    setTabOrder(datain1, hourin1);
    setTabOrder(hourin1, dataout1);
    setTabOrder(dataout1, hourout1);
    setTabOrder(hourout1, prints);
    setTabOrder(prints, update);
    setTabOrder(update, exits);

    // Each edit of Promeni replaces remont1 wholesale with Promeni's trimmed text, discarding
    // anything typed into remont1 before.
    connect(Promeni, &QPlainTextEdit::textChanged, this, &Progr::Promeni_Change);
    connect(prints, &QPushButton::clicked, this, &Progr::Prints_Click);
    connect(update, &QPushButton::clicked, this, &Progr::Update_Click);
    connect(exits, &QPushButton::clicked, this, &Progr::Exits_Click);
}

bool Progr::Form_Load()
{
    const Clock& clock = state_.clock();
    // Forgetting the appended lines makes each opening a new reprogramming: the first save after
    // it appends rather than rewriting a line from an earlier opening.
    appendedLines_.clear();
    // A single blank, so Update_Click stores nothing while remont1 holds only blanks.
    remont1->setPlainText(QStringLiteral(" "));
    datain1->setText(clock.shortDate());
    dataout1->setText(clock.shortDate());
    // Both hours take the first five characters of the clock's time text, the hours and minutes
    // for a text such as 14:05:33.
    hourin1->setText(clock.timeText().left(5));
    hourout1->setText(clock.timeText().left(5));
    Promeni->setFocus();
    QStringList written;
    for (const char* name : kWritten)
        written << QLatin1String(name);
    written_.clear();
    // The field check decides the load's result; Update_Click asks written_.allowsSave again
    // before it touches the table.
    return written_.check(state_.messages(), state_.folder(), QStringLiteral("sets.db"), QStringLiteral("dosie"),
                          written);
}

void Progr::Promeni_Change()
{
    remont1->setPlainText(Promeni->toPlainText().trimmed());
}

void Progr::Prints_Click()
{
    TemplateRegistry& templates = state_.templates();
    // Each print starts from the design: nothing of an earlier print survives.
    templates.close(kProtProgr);
    // fill returns the page to fill, or null; on null nothing is printed and no message is shown
    // here.
    PageModel* page = templates.fill(kProtProgr);
    if (!page)
        return;

    // An unreadable date has shown its message; the sentence then goes
    // without it.
    QString date;
    FormatDocDate(state_.messages(), state_.clock().shortDate(), date);

    // Each pair is a template field name and its value; the device number comes from the main
    // window's Number_EKA control into the field Number_KA.
    const QString sources[][2] = {
        {QStringLiteral("Model"), state_.mainWindowText(QStringLiteral("model"))},
        {QStringLiteral("Number_KA"), state_.mainWindowText(QStringLiteral("Number_EKA"))},
        {QStringLiteral("Number_FP"), state_.mainWindowText(QStringLiteral("Number_FP"))},
        {QStringLiteral("Ime_Firma"), state_.mainWindowText(QStringLiteral("Ime_Firma"))},
        {QStringLiteral("Dan_Number"), state_.mainWindowText(QStringLiteral("Dan_Number"))},
        {QStringLiteral("Plomba"), Plomba->text()},
        {QStringLiteral("Promeni"), Promeni->toPlainText()},
        {QStringLiteral("Oborot"), Oborot->text()},
    };
    // The empty suffix fills the upper copy and "1" fills the lower, e.g. Plomba and Plomba1,
    // matching the names protProgrDesign gives each copy.
    for (const QString& suffix : {QString(), QStringLiteral("1")})
        for (const auto& s : sources)
            page->setField(s[0] + suffix, s[1]);

    // Each copy reads the time of day when it is filled.
    for (int copy = 0; copy < 2; ++copy) {
        // Writes the sentence into start2(0) and then start2(1), the per-copy names the design
        // uses.
        page->setField(protProgrStartField(copy),
                       QStringLiteral("Днес ") + date + QStringLiteral(" в ") +
                           state_.clock().timeText().left(5) + QStringLiteral(" часа в сервиза на ") +
                           state_.firm.FirmName + QStringLiteral(" е препрограмиран касов апарат "));
    }

    QString error;
    // A failed print is reported only when it returns an error text; a failure with empty text
    // passes silently.
    if (!templates.print(kProtProgr, &error) && !error.isEmpty())
        state_.messages().inform(error);
    // Closing again leaves no filled page behind between clicks.
    templates.close(kProtProgr);
}

void Progr::Update_Click()
{
    // The field check made at opening gates every save; a refusal returns before the table is
    // opened.
    if (!written_.allowsSave(state_.messages()))
        return;
    QString error;
    std::unique_ptr<Recordset> dosie =
        Database::openTable(state_.folder(), QStringLiteral("sets.db"), QStringLiteral("dosie"), &error);
    if (!dosie) {
        state_.messages().inform(error);
        return;
    }
    // A description of blanks only stores nothing and shows no message, although the table is
    // already open.
    if (isBlankText(remont1->toPlainText()))
        return;

    // The dates in their stored form; the boxes show it once the line is stored.
    const QString datein = DossierDateText(state_.messages(), datain1->text());
    const QString dateout = DossierDateText(state_.messages(), dataout1->text());

    // One opening is one reprogramming: a later click rewrites the line this
    // opening appended for the contract, by its key, rather than adding a
    // copy, and asks first when another workstation changed it since. A
    // contract the main window has moved to gets a line of its own; a line
    // removed meanwhile is told and not stored anew.
    const QString contract = dossierValue(state_.mainWindowText(QStringLiteral("Number")));
    auto appended = appendedLines_.find(contract);
    // A first line of unknown outcome: rewritten when the server stored it,
    // appended when it did not.
    if (appended != appendedLines_.end() && appended->row == 0) {
        // settleSave decides whether the earlier uncertain append reached the table; false ends
        // the click with nothing written.
        if (!settleSave(state_.messages(), *appended))
            return;
        // A row still 0 after settling means the line was never stored: the entry is dropped and
        // this click appends afresh.
        if (appended->row == 0) {
            appendedLines_.erase(appended);
            appended = appendedLines_.end();
        }
    }
    const bool rewriting = appended != appendedLines_.end();
    if (rewriting) {
        // Moves the recordset to the remembered row; a read failure shows the table's error, a
        // missing row shows lineGoneText, and either way nothing is written.
        const ReadResult<bool> here = dosie->setBookmark(appended->row);
        if (here.failed()) {
            state_.messages().inform(dosie->errorText());
            return;
        }
        if (!here.value()) {
            state_.messages().inform(lineGoneText(*dosie));
            return;
        }
    }

    // A reprogramming ends when the device goes back: the end is the hand-back.
    const QString dataout = dossierValue(dateout);
    const QString hourout = dossierValue(hourout1->text());
    const QString values[] = {dossierValue(datein), dossierValue(hourin1->text()),
                              dossierValue(remont1->toPlainText()), dataout, hourout, dataout, hourout, contract};
    // Keeps values and kWritten the same length, so adding a field to one without the other stops
    // compilation instead of shifting every value after it.
    static_assert(std::size(values) == std::size(kWritten));
    // Both paths share this: it sets every field in kWritten order on the current record and
    // commits it; on failure the table's error text goes into failure for the caller to show.
    auto write = [&](QString* failure) {
        for (std::size_t i = 0; i < std::size(kWritten); ++i)
            dosie->setValue(QLatin1String(kWritten[i]), values[i]);
        if (dosie->update())
            return true;
        *failure = dosie->errorText();
        return false;
    };
    if (!rewriting) {
        Recordset::Stamp stored;
        // addShown runs the append; a zero result ends the click before the boxes change, but a
        // stamp marked unsettled is still kept so the next click for this contract settles it
        // first.
        if (addShown(state_.messages(), *dosie, stored, [&](QString* failure) {
                dosie->addNew();
                return write(failure);
            }) == 0) {
            if (stored.unsettled)
                appendedLines_.insert(contract, stored);
            return;
        }
        // The stored stamp carries the new line's row, so the next click for this contract
        // rewrites that line.
        appendedLines_.insert(contract, stored);
    } else {
        // saveOverShown edits the bookmarked line; when the user declines to overwrite a change
        // made elsewhere, it calls showStoredLine to reload the boxes and refresh the stamp.
        const SavedOver saved = saveOverShown(
            state_.messages(), *dosie, *appended, lineGoneText(*dosie),
            [&](QString* failure) {
                if (dosie->edit())
                    return write(failure);
                *failure = dosie->errorText();
                return false;
            },
            [&] { showStoredLine(*dosie, *appended); });
        // Any result but Stored leaves the date boxes as typed.
        if (saved != SavedOver::Stored)
            return;
    }
    // The date boxes take the stored form computed above only after a store.
    datain1->setText(datein);
    dataout1->setText(dateout);
}

QString Progr::lineGoneText(const Recordset& dosie)
{
    // whereText is appended so the message names the line that was looked for.
    return QStringLiteral("Редът от досието вече не съществува %1.").arg(dosie.whereText());
}

void Progr::showStoredLine(const Recordset& dosie, Recordset::Stamp& shown)
{
    ShownRow line;
    // dognmbr is not read back: the contract is the line's key and stays as it is.
    if (!line.read(dosie, {QStringLiteral("datain"), QStringLiteral("hourin"), QStringLiteral("remont"),
                           QStringLiteral("dataout"), QStringLiteral("hourout")})) {
        // On a read failure the boxes and shown stay as they were.
        showFailure(state_.messages(), dosie);
        return;
    }
    datain1->setText(TrimBlanks(line.text(QStringLiteral("datain"))));
    hourin1->setText(TrimBlanks(line.text(QStringLiteral("hourin"))));
    remont1->setPlainText(TrimBlanks(line.text(QStringLiteral("remont"))));
    dataout1->setText(TrimBlanks(line.text(QStringLiteral("dataout"))));
    hourout1->setText(TrimBlanks(line.text(QStringLiteral("hourout"))));
    // shown takes the line's current stamp, so a later save compares against what the boxes now
    // show.
    shown = line.stamp();
}

void Progr::Exits_Click()
{
    close();
}
