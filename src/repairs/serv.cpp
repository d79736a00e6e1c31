/*
 * Runs the window where a service protocol is entered, stored and printed, and where a dossier
 * line's repair text and times are saved. Form_Load opens the Serv_Tbl table of base_kasi.db and
 * must succeed before any button, since the handlers use the record set without checking it.
 * printed_ and protocolKey_ decide whether a print appends a new row or rewrites the row stored
 * earlier in this opening. shown_ and dossierLine_ stamp the protocol row and the dossier line as
 * last read or written, so the save helpers can tell when another workstation changed them.
 * Preview looks for an earlier protocol of the main window's fiscal memory and opens the Serv_look
 * browser.
 */
#include "repairs/serv.h"

#include "common/dbfailure.h"
#include "common/procedures.h"
#include "common/recordstep.h"
#include "platform/db/recordset.h"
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
#include "repairs/protserv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

// The static flag registers the pictures once per process, however many windows are built. The
// function stays outside the anonymous namespace, as the Q_INIT_RESOURCE macro requires.
static void initServResources()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The buttons share the main window's pictures.
    Q_INIT_RESOURCE(register);
}

namespace
{

const QString kTable = QStringLiteral("Serv_Tbl");
// The window's size and the button side, in twips, as converted by twipsRect.
constexpr int kWidth = 8220;
constexpr int kHeight = 6765;
constexpr int kButton = 615;

struct CheckPlace {
    const char* name;
    const char* caption;
    int column, row;
};
// The names are the table's check columns and the template's box names. The three-column layout
// mirrors the printed page.
const CheckPlace kCheckPlaces[] = {
    {"mastilo", "Мастилена касета", 0, 0},    {"keys", "Ключове", 0, 1},
    {"pasport", "Паспорт на ЕКАФП", 0, 2},    {"hartia", "Хартиена ролка", 1, 0},
    {"zahr", "Захранващ модул", 1, 1},        {"prot_fp", "Протоколи за смяна на Фискална памет", 1, 2},
    {"kontr_lenta", "Контролна лента", 2, 0}, {"kokili", "Държачи за хартия", 2, 1},
};
const int kCheckLeft[] = {120, 2400, 6120};
// Caption widths per column, so a caption stops before the next column's box.
const int kCheckCaptionWidth[] = {1900, 3400, 1680};

} // namespace

Serv::Serv(FiscoraState& state) : WorkingWindow(state.windows(), QStringLiteral("Serv")), state_(state)
{
    initServResources();
    setUpFixedWindow(this, QStringLiteral("Попълване и издаване на Протокол за сервиз"), kWidth, kHeight,
                     kFiscoraWindow);
    buildControls();
    centreOnScreen(this);
}

// The record set and the file close with the window.
Serv::~Serv() = default;

void Serv::buildControls()
{
    const QFont captionFont = windowFont(QStringLiteral("Arial"), 9, true);
    const QFont boxFont = windowFont(QStringLiteral("Arial"), 9.75, true, true);
    QPalette boxPalette = palette();
    boxPalette.setColor(QPalette::Base, kBoxColour);

    auto caption = [&](const QString& text, const QRect& place, Qt::Alignment align = Qt::AlignLeft) {
        auto* label = new QLabel(text, this);
        label->setFont(captionFont);
        label->setGeometry(place);
        label->setAlignment(align | Qt::AlignVCenter);
        return label;
    };
    auto lineBox = [&](const char* name, const QRect& place) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setFont(boxFont);
        edit->setPalette(boxPalette);
        edit->setGeometry(place);
        return edit;
    };

    // Row 1: the protocol's number and the contact phone.
    caption(QStringLiteral("Протокол за сервиз номер"), twipsRect(120, 120, 2460, 315));
    // The number is a label, not a box. Form_Load shows the expected next number and storeProtocol
    // the stored one.
    nbr = new QLabel(this);
    nbr->setObjectName(QStringLiteral("nbr"));
    nbr->setFont(windowFont(QStringLiteral("Arial"), 12, true));
    nbr->setGeometry(twipsRect(2640, 90, 1500, 375));
    caption(QStringLiteral("Телефон за контакти"), twipsRect(4260, 120, 1860, 315), Qt::AlignRight);
    phone = lineBox("phone", twipsRect(6180, 120, 1920, 315));

    // Row 2: the fault.
    caption(QStringLiteral("Описание на повредата"), twipsRect(120, 540, 4000, 255));
    Problem = lineBox("Problem", twipsRect(120, 795, 7980, 315));

    // Row 3: the accessories handed in.
    caption(QStringLiteral("Комплектност на апарата при приемане"), twipsRect(120, 1200, 7980, 255),
            Qt::AlignHCenter);
    for (const CheckPlace& c : kCheckPlaces) {
        // Check rows are 300 twips apart, from 1500.
        const int top = 1500 + c.row * 300;
        auto* box = new QCheckBox(this);
        box->setObjectName(QString::fromLatin1(c.name));
        box->setGeometry(twipsRect(kCheckLeft[c.column], top, 255, 255));
        caption(QString::fromUtf8(c.caption),
                twipsRect(kCheckLeft[c.column] + 280, top, kCheckCaptionWidth[c.column], 255))
            ->setFont(windowFont(QStringLiteral("Arial"), 9));
    }

    // Row 4: the seal and the repair term.
    caption(QStringLiteral("Състояние на пломбата"), twipsRect(120, 2460, 4500, 255));
    plomba = lineBox("plomba", twipsRect(120, 2715, 5100, 315));
    caption(QStringLiteral("Срок на ремонта"), twipsRect(5580, 2460, 2520, 255));
    srok = lineBox("srok", twipsRect(5580, 2715, 1200, 315));

    // Row 5: the note.
    caption(QStringLiteral("Забележка"), twipsRect(120, 3120, 4000, 255));
    zabel = lineBox("zabel", twipsRect(120, 3375, 7980, 315));

    // Row 6: the repair text of the dossier line.
    auto* remontCaption =
        caption(QStringLiteral("ОПИСАНИЕ НА ИЗВЪРШЕНИТЕ РЕМОНТНИ ОПЕРАЦИИ И ОПЕРАЦИИ ЗА ИЗПРОБВАНЕ"),
                twipsRect(120, 3780, 7980, 255), Qt::AlignHCenter);
    remontCaption->setFont(windowFont(QStringLiteral("Arial"), 8.25, true));
    remont1 = new QPlainTextEdit(this);
    remont1->setObjectName(QStringLiteral("remont1"));
    remont1->setFont(boxFont);
    remont1->setPalette(boxPalette);
    remont1->setGeometry(twipsRect(120, 4035, 7980, 900));

    // Row 7: the end of the repair and the hand-back, the dossier save between.
    caption(QStringLiteral("Дата и час на край на ремонта"), twipsRect(120, 5010, 3300, 255));
    // The four end and hand-back boxes are kept only by name: showDossierLine finds them as the
    // dossier field plus "1", so the names must stay as they are.
    auto* dataend1 = lineBox("dataend1", twipsRect(120, 5265, 1920, 315));
    auto* hourend1 = lineBox("hourend1", twipsRect(2100, 5265, 1020, 315));
    caption(QStringLiteral("Дата и час на получаване от клиента"), twipsRect(4500, 5010, 3600, 255),
            Qt::AlignRight);
    auto* dataout1 = lineBox("dataout1", twipsRect(5100, 5265, 1920, 315));
    auto* hourout1 = lineBox("hourout1", twipsRect(7080, 5265, 1020, 315));

    auto button = [&](const char* name, const char* icon, const QString& tip, int left, int top) {
        return pictureButton(this, QString::fromLatin1(name),
                             QStringLiteral(":/register/icons/%1.svg").arg(QString::fromLatin1(icon)), tip,
                             twipsRect(left, top, kButton, kButton), 10);
    };
    auto* update =
        button("Update", "save", QStringLiteral("Записва данните в електронното досие"), 3802, 5010);
    // Row 8: the browser, print and close.
    auto* preview =
        button("Preview", "book",
               QStringLiteral("Преглед на издадените до момента протоколи за сервиз за текущия договор"),
               6120, 6030);
    auto* prints =
        button("Prints", "print", QStringLiteral("Отпечатване и запис на протокол за сервиз"), 6795, 6030);
    auto* exits = button("Exits", "exit", QStringLiteral("Изход"), 7470, 6030);

    connect(prints, &QPushButton::clicked, this, &Serv::Prints_Click);
    connect(preview, &QPushButton::clicked, this, &Serv::Preview_Click);
    connect(update, &QPushButton::clicked, this, &Serv::Update_Click);
    connect(exits, &QPushButton::clicked, this, &Serv::Exits_Click);
    // Every change of the fault text copies it into the repair text.
    connect(Problem, &QLineEdit::textChanged, this, &Serv::Problem_Change);

    // Tab order: the phone, the fault, the check boxes found by name, then the remaining boxes and
    // buttons, each linked to the one before.
    QList<QWidget*> order = {phone, Problem};
    for (const char* name :
         {"mastilo", "keys", "pasport", "hartia", "zahr", "prot_fp", "kontr_lenta", "kokili"})
        order.append(findChild<QCheckBox*>(QString::fromLatin1(name)));
    order += {plomba,   srok,     zabel,  remont1, dataend1, hourend1,
              dataout1, hourout1, prints, exits,   preview,  update};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    phone->setFocus();
}

bool Serv::Form_Load()
{
    if (!db_.open(state_.folder(), QStringLiteral("base_kasi.db"))) {
        state_.messages().inform(db_.errorText());
        return false;
    }
    rs_ = db_.openTable(kTable);
    if (!rs_) {
        state_.messages().inform(db_.errorText());
        db_.close();
        return false;
    }
    // A protocol is printed only once it is stored whole.
    QStringList written = protServChecks();
    // These are the columns writeProtocol sets, checks included. written_'s allowsSave later
    // decides whether storeProtocol may write.
    for (const char* name : {"date", "time", "kasa_typ", "kasa_nbr", "nbr_fp", "firma", "dan_nbr", "phone",
                             "Problem", "plomba", "srok", "zabel"})
        written << QString::fromLatin1(name);
    written_.clear();
    written_.check(state_.messages(), *rs_, written);
    dossierWritten_.clear();
    // A failing dossier check stops the load and closes the table. written_'s result is only
    // consulted at save time.
    if (!dossierWritten_.check(state_.messages(), state_.folder(), QStringLiteral("sets.db"),
                               QStringLiteral("dosie"), dossierRowFields())) {
        rs_.reset();
        db_.close();
        return false;
    }
    // Each load starts a new protocol: nothing is stored or shown yet.
    printed_ = false;
    protocolKey_ = 0;
    shown_ = {};
    dossierLine_ = {};
    // The number the next protocol is expected to get; 1 in an empty table.
    const ReadResult<bool> here = rs_->moveLast() ? rs_->hasCurrent() : ReadResult<bool>::failure();
    const qint64 last = !here.failed() && here.value() ? rs_->value(QStringLiteral("nbr")).toLongLong() : 0;
    // readsOk is checked after the value is read, so a failed read of nbr also stops the load.
    if (here.failed() || !rs_->readsOk()) {
        showFailure(state_.messages(), *rs_);
        rs_.reset();
        db_.close();
        return false;
    }
    nbr->setText(QString::number(last + 1));
    // The default repair term, in working days.
    srok->setText(QStringLiteral("2"));
    return true;
}

bool Serv::moveToStoredProtocol()
{
    // The protocol stored in this opening, by its number: another program
    // may have added protocols after it.
    Messages& messages = state_.messages();
    // protocolKey_ is the bookmark of the protocol stored in this opening. A false value means
    // that row is gone.
    const ReadResult<bool> here = rs_->setBookmark(protocolKey_);
    if (here.failed())
        return showFailure(messages, *rs_);
    if (!here.value()) {
        messages.inform(goneText());
        return false;
    }
    return true;
}

bool Serv::storeProtocol()
{
    Messages& messages = state_.messages();
    if (!written_.allowsSave(messages))
        return false;
    // The first print appends the protocol filled, in one write; later ones
    // rewrite it, asking first when another workstation changed it since.
    // Its number is its key: nothing is read once it is stored.
    Recordset::Bookmark found = 0;
    // Settles shown_ before any write; a false return stops the print. found is set when an
    // earlier save of unknown outcome is found stored.
    if (!settleSave(messages, shown_, &found))
        return false;
    if (!printed_ && found != 0) {
        // A first print of unknown outcome that the server stored.
        protocolKey_ = found;
        printed_ = true;
    }
    if (!printed_) {
        // The append adds a new row and writes it in one step. A key of 0 means nothing was
        // stored.
        const Recordset::Bookmark key = addShown(messages, *rs_, shown_, [this](QString* error) {
            rs_->addNew();
            return writeProtocol(error);
        });
        if (key == 0)
            return false;
        protocolKey_ = key;
        printed_ = true;
    } else {
        if (!moveToStoredProtocol())
            return false;
        // The rewrite edits the stored row. showStoredProtocol is passed to bring the boxes to the
        // stored row when needed.
        const SavedOver saved = saveOverShown(
            messages, *rs_, shown_, goneText(),
            [this](QString* error) {
                if (!rs_->edit()) {
                    *error = rs_->errorText();
                    return false;
                }
                return writeProtocol(error);
            },
            [this] { showStoredProtocol(); });
        if (saved != SavedOver::Stored)
            return false;
    }
    // The page carries the stored number.
    nbr->setText(QString::number(protocolKey_));
    return true;
}

bool Serv::writeProtocol(QString* error)
{
    // Only the first 10 characters of the clock's date text and the first 5 of its time text are
    // stored.
    rs_->setValue(QStringLiteral("date"), state_.clock().shortDate().left(10));
    rs_->setValue(QStringLiteral("time"), state_.clock().timeText().left(5));

    // A text is written only when it is not blank, and then as shown.
    auto writeText = [this](const char* field, const QString& text) {
        // A blank box leaves its column untouched: a new row keeps its default, and a rewrite
        // keeps the value stored before.
        if (!isBlankText(text))
            rs_->setValue(QString::fromLatin1(field), text);
    };
    writeText("kasa_typ", state_.mainWindowText(QStringLiteral("model")));
    writeText("kasa_nbr", state_.mainWindowText(QStringLiteral("Number_EKA")));
    writeText("nbr_fp", state_.mainWindowText(QStringLiteral("Number_FP")));
    writeText("firma", state_.mainWindowText(QStringLiteral("Ime_Firma")));
    writeText("dan_nbr", state_.mainWindowText(QStringLiteral("Dan_Number")));
    writeText("phone", phone->text());
    writeText("Problem", Problem->text());
    writeText("plomba", plomba->text());
    writeText("srok", srok->text());
    writeText("zabel", zabel->text());
    // Checks are stored as 1 or 0, every time, unlike the texts.
    for (const QString& name : protServChecks())
        rs_->setValue(name, findChild<QCheckBox*>(name)->isChecked() ? 1 : 0);

    if (!rs_->update()) {
        *error = rs_->errorText();
        return false;
    }
    return true;
}

QString Serv::goneText() const
{
    // Names where the row was looked for, through the record set's whereText.
    return QStringLiteral("Протоколът вече не съществува %1.").arg(rs_->whereText());
}

void Serv::showStoredProtocol()
{
    // Every field is read before a box changes; the repair text stays as typed.
    const QStringList texts{QStringLiteral("phone"), QStringLiteral("Problem"), QStringLiteral("plomba"),
                            QStringLiteral("srok"), QStringLiteral("zabel")};
    // All fields are read before any box changes, so a failed read leaves the window as it was.
    ShownRow row;
    if (!row.read(*rs_, texts + protServChecks())) {
        showFailure(state_.messages(), *rs_);
        return;
    }
    // Blocked so that setting the fault text does not fire Problem_Change and overwrite the repair
    // text.
    const QSignalBlocker keepRepairText(Problem);
    for (const QString& name : texts)
        findChild<QLineEdit*>(name)->setText(row.text(name));
    for (const QString& name : protServChecks())
        findChild<QCheckBox*>(name)->setChecked(row.value(name).toInt() != 0);
    // The stamp of the row now shown, for the next rewrite to compare against.
    shown_ = row.stamp();
}

void Serv::printProtocol()
{
    TemplateRegistry& templates = state_.templates();
    // No page means the template could not be opened for filling; nothing prints.
    PageModel* page = templates.fill(kProtServ);
    if (!page)
        return;
    ProtServContent content;
    content.nbr = nbr->text();
    content.kasaTyp = state_.mainWindowText(QStringLiteral("model"));
    content.kasaNbr = state_.mainWindowText(QStringLiteral("Number_EKA"));
    content.nbrFp = state_.mainWindowText(QStringLiteral("Number_FP"));
    content.firma = state_.mainWindowText(QStringLiteral("Ime_Firma"));
    content.danNbr = state_.mainWindowText(QStringLiteral("Dan_Number"));
    content.phone = phone->text();
    content.problem = Problem->text();
    content.plomba = plomba->text();
    content.srok = srok->text();
    content.zabel = zabel->text();
    for (int i = 0; i < protServChecks().size(); ++i)
        content.checks[i] = findChild<QCheckBox*>(protServChecks().at(i))->isChecked();

    // Today is always a readable date, so no message can come from here.
    QString today;
    FormatDocDate(state_.messages(), state_.clock().shortDate(), today);
    // Each copy's opening reads the clock's time on its own, so the two copies may show different
    // minutes.
    for (QString& opening : content.opening)
        opening = protServOpening(today, state_.clock().timeText().left(5), state_.firm.FirmName);
    content.contacts = state_.firm.ServiceContactPhones;
    fillProtServ(*page, content);

    QString error;
    // Only a failure with an error text is reported; a false result with no text stays silent.
    if (!templates.print(kProtServ, &error) && !error.isEmpty())
        state_.messages().inform(error);
}

void Serv::Prints_Click()
{
    // The row is stored before the page is printed; nothing prints without it.
    if (storeProtocol())
        printProtocol();
}

void Serv::Preview_Click()
{
    // After moveLast, hasCurrent tells whether the table has any row at all.
    if (!rs_->moveLast()) {
        showFailure(state_.messages(), *rs_);
        return;
    }
    const QString number = TrimBlanks(state_.mainWindowText(QStringLiteral("Number_FP")));
    // A blank fiscal memory number is treated as having nothing to show.
    const ReadResult<bool> here = number.isEmpty() ? ReadResult<bool>(false) : rs_->hasCurrent();
    if (here.failed()) {
        showFailure(state_.messages(), *rs_);
        return;
    }
    if (!here.value())
        return;
    // The current row is remembered and restored after the search, so the search leaves the record
    // set where it was.
    const Recordset::Bookmark mark = rs_->bookmark();
    if (!rs_->findFirst(field(QStringLiteral("nbr_fp")).equals(number))) {
        showFailure(state_.messages(), *rs_);
        return;
    }
    const bool found = !rs_->noMatch();
    if (rs_->setBookmark(mark).failed()) {
        showFailure(state_.messages(), *rs_);
        return;
    }
    if (!found)
        return;
    // The browser makes the same search and opens on the device's first protocol.
    if (state_.windows().openOrRaise(QStringLiteral("Serv_look")))
        close();
}

void Serv::Update_Click()
{
    // Only a protocol printed in this opening, with repair text typed, may be written to the
    // dossier, and only when the dossier's columns allowed it at load time.
    if (!printed_ || isBlankText(remont1->toPlainText()) || !dossierWritten_.allowsSave(state_.messages()))
        return;
    if (!moveToStoredProtocol())
        return;
    QString error;
    // The save is compared against dossierLine_, and showDossierLine refreshes the boxes from the
    // stored line when needed.
    if (!SaveProtocolDossierRow(state_, this, *rs_, &error, nullptr, &dossierLine_,
                                [this] { showDossierLine(); }) &&
        !error.isEmpty())
        state_.messages().inform(error);
}

void Serv::showDossierLine()
{
    QString error;
    bool found = false;
    // A null result means the lookup failed. found tells whether the protocol has a dossier line
    // yet.
    const std::unique_ptr<Recordset> dosie = findProtocolDossierRow(state_, *rs_, &error, &found);
    if (!dosie) {
        state_.messages().inform(error);
        return;
    }
    const QStringList fields{QStringLiteral("remont"), QStringLiteral("dataend"), QStringLiteral("hourend"),
                             QStringLiteral("dataout"), QStringLiteral("hourout")};
    ShownRow line;
    if (found && !line.read(*dosie, fields)) {
        showFailure(state_.messages(), *dosie);
        return;
    }
    remont1->setPlainText(TrimBlanks(line.text(fields[0])));
    for (int i = 1; i < fields.size(); ++i)
        findChild<QLineEdit*>(fields[i] + QLatin1Char('1'))->setText(TrimBlanks(line.text(fields[i])));
    dossierLine_ = line.stamp();
}

void Serv::Exits_Click()
{
    close();
}

void Serv::Problem_Change()
{
    // Any edit of the fault replaces whatever repair text was typed; only showStoredProtocol holds
    // this off.
    remont1->setPlainText(TrimBlanks(Problem->text()));
}
