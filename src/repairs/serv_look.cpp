#include "repairs/serv_look.h"

#include "common/dbfailure.h"
#include "common/procedures.h"
#include "common/recordstep.h"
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
#include <QHash>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

static void initServLookResources()
{
    // The buttons share the main window's pictures.
    Q_INIT_RESOURCE(register);
}

namespace
{

constexpr int kWindowWidth = 8295;
constexpr int kWindowHeight = 7035;
constexpr int kFullWidth = 8175;

// A stored text as shown: as it is, or empty when it is only blanks.
QString shownOrEmpty(const QVariant& value)
{
    const QString text = value.toString();
    return isBlankText(text) ? QString() : text;
}

// The accessories: check box and caption, column and row in twips.
struct Accessory {
    const char* name;
    const char* caption;
    int left, top;
    int captionWidth; // to the next column, or to the edge where it stands alone
};
const Accessory kAccessories[] = {
    {"mastilo", "Мастилена касета", 120, 1800, 2460},
    {"keys", "Ключове", 120, 2160, 2460},
    {"pasport", "Паспорт на ЕКАФП", 120, 2520, 2460},
    {"hartia", "Хартиена ролка", 3000, 1800, 2220},
    {"zahr", "Захранващ модул", 3000, 2160, 2220},
    {"prot_fp", "Протоколи за смяна на Фискална памет", 3000, 2520, 4815},
    {"kontr_lenta", "Контролна лента", 5640, 1800, 2175},
    {"kokili", "Държачи за хартия", 5640, 2160, 2175},
};

// The main window's device is the protocol's when the numbers agree as the
// searches compare them: without the blanks around them and without regard
// to letter case.
bool sameDevice(const QString& mainNumber, const QString& protocolNumber)
{
    const QString main = TrimBlanks(mainNumber);
    return !main.isEmpty() && main.compare(TrimBlanks(protocolNumber), Qt::CaseInsensitive) == 0;
}

} // namespace

Serv_look::Serv_look(FiscoraState& state)
    : WorkingWindow(state.windows(), QStringLiteral("Serv_look")), state_(state)
{
    initServLookResources();
    setUpFixedWindow(this, QStringLiteral("Преглед на издадените Протоколи за сервиз"), kWindowWidth,
                     kWindowHeight, kFiscoraWindow);
    buildControls();
    centreOnScreen(this);
}

Serv_look::~Serv_look() = default;

void Serv_look::buildControls()
{
    const QFont headingFont = windowFont(QStringLiteral("Arial"), 9, true);
    const QFont valueFont = windowFont(QStringLiteral("Arial"), 9.75, true);
    const QString boxStyle = boxStyleSheet();

    // Headings stand in the 240 twips above their control.
    auto heading = [&](const QString& text, int left, int top, int width) {
        auto* l = new QLabel(text, this);
        l->setFont(headingFont);
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(QStringLiteral("color: white;"));
        l->setGeometry(twipsRect(left, top - 255, width, 255));
        return l;
    };
    auto valueLabel = [&](const char* name, int left, int top, int width, int height) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setFont(valueFont);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setStyleSheet(QStringLiteral("QLabel { %1 padding-left: 2px; }").arg(boxStyle));
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        l->setGeometry(twipsRect(left, top, width, height));
        return l;
    };
    auto lineEdit = [&](const char* name, int left, int top, int width, int height) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setFont(valueFont);
        e->setStyleSheet(boxStyle);
        e->setGeometry(twipsRect(left, top, width, height));
        return e;
    };

    heading(QStringLiteral("Протокол за сервиз номер / дата / час"), 0, 360, 4275);
    nbr = valueLabel("nbr", 0, 360, 4275, 375);
    heading(QStringLiteral("Телефон за контакти"), 4260, 360, 3915);
    phone = valueLabel("phone", 4260, 360, 3915, 375);
    heading(QStringLiteral("Описание на повредата"), 0, 1080, kFullWidth);
    problem = lineEdit("problem", 0, 1080, kFullWidth, 375);
    problem->setReadOnly(true);

    heading(QStringLiteral("Комплектност на апарата при приемане"), 0, 1740, kFullWidth);
    // Created in the order of the columns, kept in the order of the stored fields.
    for (const Accessory& a : kAccessories) {
        auto* box = new QCheckBox(this);
        box->setObjectName(QString::fromLatin1(a.name));
        box->setGeometry(twipsRect(a.left, a.top, 300, 300));
        auto* caption = new QLabel(QString::fromUtf8(a.caption), this);
        caption->setFont(headingFont);
        caption->setStyleSheet(QStringLiteral("color: white;"));
        caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        caption->setGeometry(twipsRect(a.left + 360, a.top - 30, a.captionWidth, 360));
        caption->setBuddy(box);
        checks_[protServChecks().indexOf(box->objectName())] = box;
    }

    heading(QStringLiteral("Състояние на пломбата"), 0, 3120, 5535);
    plomba = valueLabel("plomba", 0, 3120, 5535, 315);
    heading(QStringLiteral("Срок на ремонта"), 5520, 3120, 2655);
    srok = valueLabel("srok", 5520, 3120, 2655, 315);
    heading(QStringLiteral("Забележка"), 0, 3720, kFullWidth);
    zabel = valueLabel("zabel", 0, 3720, kFullWidth, 315);

    heading(QStringLiteral("ОПИСАНИЕ НА ИЗВЪРШЕНИТЕ РЕМОНТНИ ОПЕРАЦИИ И ОПЕРАЦИИ ЗА ИЗПРОБВАНЕ"), 0, 4380,
            kFullWidth);
    remont1 = new QPlainTextEdit(this);
    remont1->setObjectName(QStringLiteral("remont1"));
    remont1->setFont(valueFont);
    remont1->setStyleSheet(boxStyle);
    remont1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    remont1->setTabChangesFocus(true);
    remont1->setGeometry(twipsRect(0, 4380, kFullWidth, 1095));

    heading(QStringLiteral("Дата и час на край на ремонта"), 0, 5820, 3615);
    dataend1 = lineEdit("dataend1", 0, 5820, 2295, 375);
    hourend1 = lineEdit("hourend1", 2280, 5820, 1335, 375);
    heading(QStringLiteral("Дата и час на получаване от клиента"), 4560, 5820, 3615);
    dataout1 = lineEdit("dataout1", 4560, 5820, 2295, 375);
    hourout1 = lineEdit("hourout1", 6840, 5820, 1335, 375);
    for (QLineEdit* box : {dataend1, hourend1, dataout1, hourout1})
        box->setAlignment(Qt::AlignCenter);

    struct Button {
        const char* name;
        const char* icon;
        const char* tip;
        int left, top;
        void (Serv_look::*click)();
    };
    const Button buttons[] = {
        {"Update", "save", "Записва данните в електронното досие", 3780, 5520, &Serv_look::Update_Click},
        {"First", "first", "Първи протокол за сервиз", 3480, 6300, &Serv_look::First_Click},
        {"Prev", "prev", "Предишен протокол за сервиз", 4155, 6300, &Serv_look::Prev_Click},
        {"Preview", "service", "Преглед на текущия протокол за сервиз", 4830, 6300,
         &Serv_look::Preview_Click},
        {"Prints", "print", "Отпечатване и запис на текущия протокол за сервиз", 5505, 6300,
         &Serv_look::Prints_Click},
        {"Next", "next", "Следващ протокол за сервиз", 6180, 6300, &Serv_look::Next_Click},
        {"Last", "last", "Последен протокол за сервиз", 6855, 6300, &Serv_look::Last_Click},
        {"Exits", "exit", "Изход", 7530, 6300, &Serv_look::Exits_Click},
    };
    for (const Button& b : buttons) {
        auto* button = pictureButton(this, QString::fromLatin1(b.name),
                                     QStringLiteral(":/register/icons/%1.svg").arg(QLatin1String(b.icon)),
                                     QString::fromUtf8(b.tip), twipsRect(b.left, b.top, 615, 615));
        button->setFocusPolicy(Qt::TabFocus);
        connect(button, &QPushButton::clicked, this, b.click);
    }
}

bool Serv_look::Form_Load()
{
    ProtocolRecordset.reset();
    if (ProtocolDatabase.open(state_.folder(), QStringLiteral("base_kasi.db")))
        ProtocolRecordset = ProtocolDatabase.openTable(QStringLiteral("Serv_Tbl"));
    if (!ProtocolRecordset) {
        state_.messages().inform(ProtocolDatabase.errorText());
        closeTable();
        return false;
    }
    dossierWritten_.clear();
    if (!dossierWritten_.check(state_.messages(), state_.folder(), QStringLiteral("sets.db"),
                               QStringLiteral("dosie"), dossierRowFields())) {
        closeTable();
        return false;
    }
    // Nothing to browse: the intake window opens the browser only on a stored
    // protocol, so another program has emptied the table meanwhile.
    const ReadResult<bool> here =
        ProtocolRecordset->moveFirst() ? ProtocolRecordset->hasCurrent() : ReadResult<bool>::failure();
    if (here.failed())
        showFailure(state_.messages(), *ProtocolRecordset);
    if (here.failed() || !here.value()) {
        closeTable();
        return false;
    }
    // The device's earliest protocol, as First finds it; the first row when
    // the main window shows no device or one without a protocol.
    // A browser that could not show a protocol would hold nothing stored:
    // it does not open, and the window that opened it stays.
    if (!navigate(Move::First)) {
        closeTable();
        return false;
    }
    return true;
}

QString Serv_look::deviceNumber() const
{
    return TrimBlanks(
        state_.mainWindowText(QStringLiteral("Number_FP")));
}

// What the window shows of a protocol, read before anything changes.
struct Serv_look::View {
    ShownRow protocol; // no values when another program deleted it
    bool hasLine = false;
    QString line[5]; // remont, dataend, hourend, dataout, hourout
    Recordset::Stamp lineStamp; // the line as read
};

bool Serv_look::ShowServiceProtocol()
{
    if (!ProtocolRecordset)
        return false;
    RecordStep step(*ProtocolRecordset, state_.messages());
    return show(step);
}

bool Serv_look::show(RecordStep& step)
{
    View view;
    QString error;
    if (!readView(view, error))
        return step.fail(error);
    drawView(view);
    return true;
}

bool Serv_look::readView(View& view, QString& error) const
{
    const Recordset& row = *ProtocolRecordset;
    auto failed = [&error](const Recordset& rs) {
        error = rs.errorText();
        return false;
    };
    const ReadResult<bool> here = row.hasCurrent();
    if (here.failed())
        return failed(row);
    if (here.value()) {
        QStringList fields{QStringLiteral("nbr"),   QStringLiteral("date"),    QStringLiteral("time"),
                           QStringLiteral("phone"), QStringLiteral("Problem"), QStringLiteral("plomba"),
                           QStringLiteral("srok"),  QStringLiteral("zabel")};
        fields << protServChecks();
        if (!view.protocol.read(row, fields))
            return failed(row);
    }

    bool found = false;
    const std::unique_ptr<Recordset> dosie = findProtocolDossierRow(state_, row, &error, &found);
    if (!dosie)
        return false;
    if (!found)
        return true;
    const QStringList lineFields{QStringLiteral("remont"), QStringLiteral("dataend"),
                                 QStringLiteral("hourend"), QStringLiteral("dataout"),
                                 QStringLiteral("hourout")};
    ShownRow line;
    if (!line.read(*dosie, lineFields))
        return failed(*dosie);
    view.hasLine = true;
    for (int i = 0; i < lineFields.size(); ++i)
        view.line[i] = TrimBlanks(line.text(lineFields[i]));
    view.lineStamp = line.stamp();
    return true;
}

void Serv_look::drawView(const View& view)
{
    shownLine_ = view.lineStamp;
    auto stored = [&](const char* name) { return view.protocol.value(QString::fromLatin1(name)); };
    const QString separator = QStringLiteral("  /  ");
    nbr->setText(stored("nbr").toString() + separator + stored("date").toString() + separator +
                 stored("time").toString().left(5));
    phone->setText(shownOrEmpty(stored("phone")));
    problem->setText(shownOrEmpty(stored("Problem")));
    problem->setCursorPosition(0);
    plomba->setText(shownOrEmpty(stored("plomba")));
    srok->setText(shownOrEmpty(stored("srok")));
    zabel->setText(shownOrEmpty(stored("zabel")));
    for (int i = 0; i < protServChecks().size(); ++i)
        checks_[i]->setChecked(view.protocol.value(protServChecks().at(i)).toLongLong() != 0);

    if (view.hasLine) {
        remont1->setPlainText(view.line[0]);
        dataend1->setText(view.line[1]);
        hourend1->setText(view.line[2]);
        dataout1->setText(view.line[3]);
        hourout1->setText(view.line[4]);
    } else {
        const Clock& clock = state_.clock();
        remont1->setPlainText(QStringLiteral(" "));
        dataend1->setText(clock.shortDate());
        dataout1->setText(clock.shortDate());
        hourend1->setText(clock.timeText().left(5));
        hourout1->setText(clock.timeText().left(5));
    }
}

bool Serv_look::navigate(Move move)
{
    if (!ProtocolRecordset)
        return false;
    Recordset& rows = *ProtocolRecordset;
    RecordStep step(rows, state_.messages());
    const QString number = deviceNumber();
    const ReadResult<bool> here = number.isEmpty() ? ReadResult<bool>(false) : rows.hasCurrent();
    if (here.failed())
        return step.fail();
    // A protocol another program deleted has no place to step from.
    if (here.value()) {
        const Criteria device = field(QStringLiteral("nbr_fp")).equals(number);
        bool read = false;
        switch (move) {
        // Over the whole table: the device's protocol may well stand in the
        // table's first or last row (the newest protocol is always last).
        case Move::First:
            read = rows.findFirst(device);
            break;
        case Move::Last:
            read = rows.findLast(device);
            break;
        case Move::Next:
            read = rows.findNext(device);
            break;
        case Move::Prev:
            read = rows.findPrevious(device);
            break;
        }
        if (!read)
            return step.fail();
        if (rows.noMatch())
            step.undo();
    }
    return show(step);
}

void Serv_look::First_Click()
{
    navigate(Move::First);
}

void Serv_look::Prev_Click()
{
    navigate(Move::Prev);
}

void Serv_look::Next_Click()
{
    navigate(Move::Next);
}

void Serv_look::Last_Click()
{
    navigate(Move::Last);
}

void Serv_look::Update_Click()
{
    if (!ProtocolRecordset || !dossierWritten_.allowsSave(state_.messages()))
        return;
    const ReadResult<bool> here = ProtocolRecordset->hasCurrent();
    if (here.failed()) {
        showFailure(state_.messages(), *ProtocolRecordset);
        return;
    }
    // A protocol that is gone has no number to file a line under.
    if (here.value() && !isBlankText(remont1->toPlainText())) {
        // The line goes to the contract the main window shows; when that is
        // another device's contract, the line would land in a stranger's
        // dossier. The typed boxes stay, so the user can go back and store.
        const QString protocolDevice = ProtocolRecordset->value(QStringLiteral("nbr_fp")).toString();
        if (!ProtocolRecordset->readsOk()) {
            showFailure(state_.messages(), *ProtocolRecordset);
            return;
        }
        if (!sameDevice(deviceNumber(), protocolDevice)) {
            state_.messages().inform(
                QStringLiteral("Протоколът е за фискална памет %1, а основният прозорец показва друго "
                               "устройство. Данните не са записани в досието.")
                    .arg(TrimBlanks(protocolDevice)));
            return;
        }
        // What the window shows after the save is read before it stores:
        // nothing is read after the line is stored.
        View view;
        QString error;
        if (!readView(view, error)) {
            state_.messages().inform(error);
            return;
        }
        QStringList stored;
        if (!SaveProtocolDossierRow(state_, this, *ProtocolRecordset, &error, &stored, &shownLine_,
                                    [this] { ShowServiceProtocol(); })) {
            // The boxes keep what was typed, so the next save can store it.
            if (!error.isEmpty())
                state_.messages().inform(error);
            return;
        }
        view.hasLine = true;
        for (int i = 0; i < stored.size() && i < int(std::size(view.line)); ++i)
            view.line[i] = TrimBlanks(stored[i]);
        view.lineStamp = shownLine_;
        drawView(view);
        return;
    }
    ShowServiceProtocol();
}

bool Serv_look::FillStoredProtocolTemplate()
{
    if (!ProtocolRecordset)
        return false;
    const Recordset& row = *ProtocolRecordset;
    const ReadResult<bool> here = row.hasCurrent();
    if (here.failed())
        return showFailure(state_.messages(), row);
    if (!here.value())
        return false;
    // Everything stored is read before the page is touched: a printout never
    // carries a value that could not be read.
    QHash<QString, QString> values;
    for (const char* name : {"nbr", "date", "time", "kasa_typ", "kasa_nbr", "nbr_fp", "firma", "dan_nbr"})
        values.insert(QLatin1String(name), row.value(QLatin1String(name)).toString());
    if (!row.readsOk())
        return showFailure(state_.messages(), row);
    PageModel* page = state_.templates().fill(kProtServ);
    if (!page)
        return false;
    auto stored = [&](const char* name) { return values.value(QLatin1String(name)); };

    // A blank device or owner field prints as a single blank, never as what
    // an earlier fill left in a preview still open: that would print another
    // protocol's device or owner on this one.
    auto storedOrBlank = [&](const char* name) {
        const QString text = stored(name);
        return isBlankText(text) ? QStringLiteral(" ") : text;
    };

    ProtServContent content;
    content.nbr = stored("nbr");
    // An unreadable date has shown its message; the sentence goes without it.
    // A protocol stored without a date has none to show and nothing to report.
    QString dateForm;
    const QString date = stored("date");
    if (!isBlankText(date) && FormatDocDate(state_.messages(), date, dateForm) != 0)
        dateForm.clear();
    content.kasaTyp = storedOrBlank("kasa_typ");
    content.kasaNbr = storedOrBlank("kasa_nbr");
    content.nbrFp = storedOrBlank("nbr_fp");
    content.firma = storedOrBlank("firma");
    content.danNbr = storedOrBlank("dan_nbr");
    content.phone = phone->text();
    content.problem = problem->text();
    content.plomba = plomba->text();
    content.srok = srok->text();
    content.zabel = zabel->text();
    for (int i = 0; i < protServChecks().size(); ++i)
        content.checks[i] = checks_[i]->isChecked();
    const QString opening = protServOpening(dateForm, stored("time").left(5), state_.firm.FirmName);
    content.opening[0] = opening;
    content.opening[1] = opening;
    content.contacts = state_.firm.ServiceContactPhones;
    fillProtServ(*page, content);
    return true;
}

void Serv_look::Preview_Click()
{
    if (FillStoredProtocolTemplate())
        state_.templates().preview(kProtServ);
}

void Serv_look::Prints_Click()
{
    if (!FillStoredProtocolTemplate())
        return;
    QString error;
    if (!state_.templates().print(kProtServ, &error) && !error.isEmpty())
        state_.messages().inform(error);
    // A failed print must not leave the page open for the next fill.
    state_.templates().close(kProtServ);
}

void Serv_look::closeTable()
{
    ProtocolRecordset.reset();
    ProtocolDatabase.close();
}

void Serv_look::Exits_Click()
{
    closeTable();
    close();
}

void Serv_look::closeEvent(QCloseEvent* event)
{
    // However the window closes, the protocol file is let go with it.
    closeTable();
    event->accept();
}
