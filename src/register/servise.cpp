/*
 * Builds and runs the main contract window. It lays out a button column and the contract form, and
 * loads the firm settings, technicians, pick lists and contract table. It keeps the open contract
 * table in the shared FiscoraState, where other windows read it. The constructor calls
 * connectEditing and connectPrinting after buildControls. The fill-in buttons open their windows
 * through the window registry. Refresh reruns loadAll, which replaces the shared state only after
 * every read has worked. Closing this window asks whether to leave the program and passes
 * exitOrder to the registry's closeAll.
 */
#include "register/servise.h"

#include "common/aboutbox.h"
#include "common/dbfailure.h"
#include "common/procedures.h"
#include "platform/db/criteria.h"
#include "platform/db/database.h"
#include "platform/ui/clock.h"
#include "platform/ui/messages.h"
#include "platform/ui/reading.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "platform/ui/windowsetup.h"
#include "register/contractcounters.h"
#include "register/fiscorastate.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

Servise::Servise(FiscoraState& state)
    : ContractWindow(state, QStringLiteral("Servise"))
{
    // The title is left empty here, and loadAll sets it to the firm's name once the firm settings
    // are read.
    setUpFixedWindow(this, QString(), 10350, 7410, background());
    buildControls();
    connectEditing();
    connectPrinting();
    centreOnScreen(this);
}

QStringList Servise::exitOrder()
{
    // These are the window names handed to closeAll when the program exits, in case-insensitive
    // alphabetical order.
    return {QStringLiteral("Dosie_look"), QStringLiteral("edit_fu"),      QStringLiteral("edit_tdd"),
            QStringLiteral("edit_tech"),  QStringLiteral("Expir"),        QStringLiteral("fact_look"),
            QStringLiteral("fact_make"),  QStringLiteral("factdds_look"), QStringLiteral("factdds_make"),
            QStringLiteral("frmAbout"),   QStringLiteral("maint"),        QStringLiteral("maint2"),
            QStringLiteral("maint3"),     QStringLiteral("Progr"),        QStringLiteral("protFpMake"),
            QStringLiteral("Serv"),       QStringLiteral("Serv_look"),    QStringLiteral("spr_firm"),
            QStringLiteral("svidExpir"),  QStringLiteral("svidLook"),     QStringLiteral("svidLook2"),
            QStringLiteral("svidMake")};
}

void Servise::buildControls()
{
    // The button column on the left.
    const int bx = 150, bw = 1140, bh = 400;
    // The group labels are narrower than their one-line text, so both break
    // after their first word alike instead of leaving the colon on its own line.
    fieldLabel(QStringLiteral("Отпечатване на :"), twipsRect(120, 40, 1200, 420))->setWordWrap(true);
    struct Btn {
        const char* name;
        const char* icon;
        const char* tip;
    };
    const Btn printButtons[] = {
        {"Print_Dogovor", "contract", "Отпечатване на Договор"},
        {"Print_Dosie", "dossier", "Отпечатване на Досие"},
        {"Iskane1", "notice", "Отпечатване на Уведомление"},
    };
    // The print buttons start at 470. The second group label therefore lands at 470 + 3 × 425 =
    // 1745.
    int y = 470;
    for (const Btn& b : printButtons) {
        pictureButton(QString::fromUtf8(b.name), QString::fromUtf8(b.icon), QString::fromUtf8(b.tip),
               twipsRect(bx, y, bw, bh));
        y += bh + 25;
    }
    fieldLabel(QStringLiteral("Попълване на :"), twipsRect(120, y, 1200, 420))->setWordWrap(true);
    // Adding 440 skips the 420-high label plus 20, so the first fill-in button starts at 2185.
    y += 440;
    // The window each button opens (none: the button has its own handler).
    struct Opener {
        Btn button;
        const char* opens;
    };
    const Opener fillButtons[] = {
        {{"ServRun", "service", "Попълване на протокол за сервиз"}, "Serv"},
        {{"ProgrRun", "reprogram", "Попълване на протокол за препрограмиране"}, "Progr"},
        {{"protfp", "memory", "Попълване на протокол за смяна на ФП"}, "protFpMake"},
        {{"Factura", "invoice", "Издаване на Фактура"}, "factdds_make"},
        {{"TDD", "report", "Попълване на справка за ТДД  и отпечатване на Свидетелство"}, "svidMake"},
        {{"dosie_l", "book", "Преглед на електронното Досие"}, "Dosie_look"},
        {{"Spravki", "chart", "Справки за Договори, Фактури. Печат бланки."}, "maint2"},
        {{"Spr_TDD", "file", "Подготовка и генериране на файл със справка за ТДД"}, "maint"},
        {{"Nastr", "lists", "Редактиране на списъци"}, "maint3"},
        {{"For_us", "about", "За програмата"}, nullptr},
        {{"Printer", "print", "Избор на принтер"}, "frmPrinter"},
    };
    for (const Opener& o : fillButtons) {
        const Btn& b = o.button;
        QPushButton* p = pictureButton(QString::fromUtf8(b.name), QString::fromUtf8(b.icon),
                                       QString::fromUtf8(b.tip), twipsRect(bx, y, bw, bh));
        // An entry with a window name opens that window on click. For_us has nullptr and is
        // connected to For_us_Click below.
        if (o.opens) {
            const QString target = QString::fromUtf8(o.opens);
            // target is a copy captured by value, because the lambda runs long after the loop has
            // ended.
            connect(p, &QPushButton::clicked, this, [this, target] { openWindow(target); });
        }
        y += bh + 25;
        // The check compares addresses in the array, so the extra 60 always follows the fifth
        // entry, TDD, even if entries move.
        if (&o == &fillButtons[4])
            y += 60; // a gap between the fill-in buttons and the others
    }
    connect(findChild<QPushButton*>(QStringLiteral("For_us")), &QPushButton::clicked, this,
            &Servise::For_us_Click);

    auto* column = new QFrame(this);
    column->setFrameShape(QFrame::Box);
    column->setStyleSheet(QStringLiteral("color: white;"));
    column->setGeometry(twipsRect(30, 30, 1380, 7350));
    // The frame is created after the buttons and would sit on top of them. lower() puts it behind
    // them.
    column->lower();

    // Row 1: number, dates, variant, number jump.
    const int x0 = 1500;
    fieldLabel(QStringLiteral("Номер *"), twipsRect(x0, 100, 1200, 220));
    // The contract number is shown in a label, not an edit box, so it cannot be typed over.
    Number = numberLabel(twipsRect(x0, 320, 1200, 330));
    fieldLabel(QStringLiteral("Дата"), twipsRect(2800, 100, 1500, 220));
    data = contractBox(QStringLiteral("data"), twipsRect(2800, 320, 1500, 330));
    fieldLabel(QStringLiteral("Важи до"), twipsRect(4400, 100, 1500, 220));
    end_data = contractBox(QStringLiteral("end_data"), twipsRect(4400, 320, 1500, 330));
    fieldLabel(QStringLiteral("Вариант"), twipsRect(6000, 100, 1700, 220));
    Variantt = contractPickList(QStringLiteral("Variantt"), twipsRect(6000, 320, 1700, 330));
    fieldLabel(QStringLiteral("Към Договор №"), twipsRect(8000, 100, 1700, 220));
    Search_dg = contractBox(QStringLiteral("Search_dg"), twipsRect(8000, 320, 1500, 330));
    Search_dg->setToolTip(QStringLiteral("Номер на търсения Договор"));
    pictureButton(QStringLiteral("Search_dog"), QStringLiteral("go"),
           QStringLiteral("Директен преход към избрания номер Договор"), twipsRect(9560, 290, 700, 390));

    // Row 2: validity, notification, status.
    fieldLabel(QStringLiteral("Валидност"), twipsRect(x0, 700, 3000, 220));
    Expired1 = stateLabel(QStringLiteral("Expired1"), twipsRect(x0, 920, 3000, 330), 12);
    fieldLabel(QStringLiteral("Дата на уведомяване"), twipsRect(4600, 700, 2300, 220));
    uved_data1 = stateLabel(QStringLiteral("uved_data1"), twipsRect(4600, 920, 2300, 330), 9.75);
    // The notification date is drawn in white on the window's background.
    uved_data1->setStyleSheet(QStringLiteral("color: white;"));
    uved1 = contractCheck(QStringLiteral("uved1"), twipsRect(6950, 960, 260, 260));
    fieldLabel(QStringLiteral("Статус"), twipsRect(7400, 700, 2500, 220));
    prekr_data1 = stateLabel(QStringLiteral("prekr_data1"), twipsRect(7400, 920, 2500, 330), 12);
    prekr1 = contractCheck(QStringLiteral("prekr1"), twipsRect(9950, 960, 260, 260));

    // Row 3: the device.
    fieldLabel(QStringLiteral("Тип на апарата *"), twipsRect(x0, 1300, 2300, 220));
    model = contractPickList(QStringLiteral("model"), twipsRect(x0, 1520, 2300, 330));
    fieldLabel(QStringLiteral("Номер на КА *"), twipsRect(3900, 1300, 1900, 220));
    Number_EKA = contractBox(QStringLiteral("Number_EKA"), twipsRect(3900, 1520, 1900, 330));
    fieldLabel(QStringLiteral("Номер на ФП *"), twipsRect(5900, 1300, 1900, 220));
    Number_FP = contractBox(QStringLiteral("Number_FP"), twipsRect(5900, 1520, 1900, 330));
    fieldLabel(QStringLiteral("Дата на Фискализация"), twipsRect(7900, 1300, 2350, 220));
    Data_Fisk = contractBox(QStringLiteral("Data_Fisk"), twipsRect(7900, 1520, 2350, 330));

    // Row 4: the client's tax data.
    fieldLabel(QStringLiteral("Данъчна община"), twipsRect(x0, 1900, 3000, 220));
    Dan_sl = contractPickList(QStringLiteral("Dan_sl"), twipsRect(x0, 2120, 3000, 330));
    fieldLabel(QStringLiteral("Данъчен номер *"), twipsRect(4600, 1900, 2750, 220));
    Dan_Number = contractBox(QStringLiteral("Dan_Number"), twipsRect(4600, 2120, 2750, 330));
    fieldLabel(QStringLiteral("Булстат *"), twipsRect(7500, 1900, 2750, 220));
    bulst = contractBox(QStringLiteral("bulst"), twipsRect(7500, 2120, 2750, 330));

    // Rows 5 to 8: full width.
    const int fullWidth = 10250 - x0;
    fieldLabel(QStringLiteral("Име на фирмата *"), twipsRect(x0, 2500, fullWidth, 220));
    Ime_Firma = contractBox(QStringLiteral("Ime_Firma"), twipsRect(x0, 2720, fullWidth, 330));
    fieldLabel(QStringLiteral("Адрес на фирмата *"), twipsRect(x0, 3100, fullWidth, 220));
    Adres_Firma = contractBox(QStringLiteral("Adres_Firma"), twipsRect(x0, 3320, fullWidth, 330));
    fieldLabel(QStringLiteral("Име на обекта *"), twipsRect(x0, 3700, fullWidth, 220));
    Ime_Obekt = contractBox(QStringLiteral("Ime_Obekt"), twipsRect(x0, 3920, fullWidth, 330));
    fieldLabel(QStringLiteral("Адрес на обекта *"), twipsRect(x0, 4300, fullWidth, 220));
    Adres_Obekt = contractBox(QStringLiteral("Adres_Obekt"), twipsRect(x0, 4520, fullWidth, 330));

    // Row 9: phone with its print mark, and the responsible person.
    fieldLabel(QStringLiteral("      Телефон / Коментар *"), twipsRect(x0, 4900, 4300, 220));
    // The print check sits at the right end of the phone label's rectangle: 1500 + 4300 - 260 =
    // 5540.
    phyn = contractCheck(QStringLiteral("phyn"), twipsRect(x0 + 4300 - 260, 4880, 260, 260));
    phone = contractBox(QStringLiteral("phone"), twipsRect(x0, 5120, 4300, 330));
    fieldLabel(QStringLiteral("МОЛ *"), twipsRect(5950, 4900, 4300, 220));
    mol = contractBox(QStringLiteral("mol"), twipsRect(5950, 5120, 4300, 330));

    // Bottom left: the counters, then the client list, copy and new.
    auto counter = [&](const QString& name, int top) { return counterLabel(name, twipsRect(x0, top, 3400, 240)); };
    Label23 = counter(QStringLiteral("Label23"), 5560);
    Label22 = counter(QStringLiteral("Label22"), 5810);
    Label25 = counter(QStringLiteral("Label25"), 6060);
    QPushButton* firm =
        pictureButton(QStringLiteral("firm_dg"), QStringLiteral("firm"),
               QStringLiteral("Преглед на всички договори на Фирмата"), twipsRect(x0, 6450, 700, 600));
    // Only the firm list button is wired here. The copy and new buttons are not connected in this
    // method.
    connect(firm, &QPushButton::clicked, this, &Servise::firm_dg_Click);
    pictureButton(QStringLiteral("Duplicate"), QStringLiteral("copy"),
           QStringLiteral("Добавяне на  нов Договор, копие на текущия "),
           twipsRect(x0 + 800, 6450, 700, 600));
    pictureButton(QStringLiteral("AddNew"), QStringLiteral("add"), QStringLiteral("Добавяне на нов празен Договор"),
           twipsRect(x0 + 1600, 6450, 700, 600));

    // Bottom right: the text search, then the moves, refresh, save and exit.
    pictureButton(QStringLiteral("FindPrevious"), QStringLiteral("findprev"),
           QStringLiteral("Търсене в посока към началото на Договорите"), twipsRect(5100, 5700, 700, 560));
    fieldLabel(QStringLiteral("Търсене"), twipsRect(5900, 5500, 3400, 220));
    Find = contractBox(QStringLiteral("Find"), twipsRect(5900, 5720, 3400, 520));
    pictureButton(QStringLiteral("FindNext"), QStringLiteral("findnext"),
           QStringLiteral("Търсене в посока към края на Договорите"), twipsRect(9400, 5700, 700, 560));
    // Seven buttons 680 wide are placed at steps of 760 from 4950. The last, Exits, starts at 4950
    // + 6 × 760 = 9510 and ends at 10190, inside the frame that ends at 10300.
    const Btn moves[] = {
        {"Refr", "refresh", "Обновяване на записите"},
        {"First", "first", "Първи Договор"},
        {"Prev", "prev", "Предишен Договор"},
        {"Update", "save", "Запис на текущия Договор"},
        {"Next", "next", "Следващ Договор"},
        {"Last", "last", "Последен Договор"},
        {"Exits", "exit", "Изход"},
    };
    int x = 4950;
    for (const Btn& b : moves) {
        pictureButton(QString::fromUtf8(b.name), QString::fromUtf8(b.icon), QString::fromUtf8(b.tip),
               twipsRect(x, 6450, 680, 600));
        x += 760;
    }
    // Of the search, move, save and copy buttons, only refresh and exit are connected in this
    // method.
    connect(findChild<QPushButton*>(QStringLiteral("Refr")), &QPushButton::clicked, this,
            &Servise::Refr_Click);
    connect(findChild<QPushButton*>(QStringLiteral("Exits")), &QPushButton::clicked, this,
            &Servise::Exits_Click);

    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    frame->setStyleSheet(QStringLiteral("color: white;"));
    frame->setGeometry(twipsRect(1450, 5480, 8850, 1880));
    // The frame is lowered for the same reason as the button column: it must not cover the
    // controls inside it.
    frame->lower();
}

bool Servise::Form_Load()
{
    // A failed load returns false. Nothing from that attempt is put in place.
    return loadAll();
}

bool Servise::loadAll()
{
    // Everything is read first and put in place only when every file could be
    // read, so a refresh that fails leaves the earlier state as it was.
    Messages& msg = state_.messages();
    QString error;

    // LoadTechnicians writes straight into the shared state, so the old list is kept here. Every
    // failure path below puts it back.
    const QStringList oldNames = state_.TechnicianNames;
    const int oldCount = state_.TechnicianCount;
    auto restoreTechnicians = [&] {
        state_.TechnicianNames = oldNames;
        state_.TechnicianCount = oldCount;
    };
    FirmSettings firm;
    // The firm settings go into a local copy. They reach state_.firm only after all the other
    // reads have worked.
    if (!LoadTechnicians(state_, &error) || !loadFirmSettings(state_.folder(), firm, &error)) {
        restoreTechnicians();
        msg.inform(error);
        return false;
    }

    QStringList directorates, models;
    // The directorates come from dann.db and the models from list.db, into local lists. No message
    // is shown here when a read fails.
    if (!readPickList(QStringLiteral("dann.db"), directorates) ||
        !readPickList(QStringLiteral("list.db"), models)) {
        restoreTechnicians();
        return false;
    }

    Database db;
    std::unique_ptr<Recordset> rs;
    // The table is opened only if the database opens. Either failure leaves rs empty and shows the
    // database's error text.
    if (db.open(state_.folder(), QStringLiteral("base_kasi.db")))
        rs = db.openTable(QStringLiteral("Kasi_all"));
    if (!rs) {
        restoreTechnicians();
        msg.inform(db.errorText());
        return false;
    }
    // The window shows the last contract after a load. If moving there fails, the failure is
    // reported from the recordset.
    if (!rs->moveLast()) {
        restoreTechnicians();
        return showFailure(msg, *rs);
    }
    ShownContract last;
    // The last row is copied into a ShownContract before any shared state is replaced, so it can
    // be drawn after the move.
    if (!readContract(rs.get(), last, error)) {
        restoreTechnicians();
        msg.inform(error);
        return false;
    }
    // The window opens without every field, but saves nothing then.
    checkContractFields(*rs);

    // No step below this line can make loadAll return false. The firm settings, pick lists and
    // variants are replaced only here.
    state_.firm = firm;
    setWindowTitle(state_.firm.FirmName);
    fillPickList(Dan_sl, directorates, true);
    fillPickList(model, models, true);
    fillVariants();

    // The old recordset is released before its database is replaced, so it never outlives the file
    // it was opened from.
    state_.MainRecordset.reset();
    state_.MainDatabase = std::move(db);
    state_.MainRecordset = std::move(rs);
    // The drawn contract is the one read before the move, and it matches the row the new shared
    // recordset is on.
    drawContract(last);
    return true;
}

bool Servise::ShowContract()
{
    // This redraws whatever row the shared recordset is on now, whether this window moved it or
    // another window did.
    return showContractRow(state_.MainRecordset.get());
}

bool Servise::ShowContractNumbered(qlonglong number)
{
    Recordset* rs = state_.MainRecordset.get();
    if (!rs)
        return false;
    // RecordStep keeps the starting row, so a failed or unmatched search can return to the
    // contract shown before it.
    RecordStep step(*rs, state_.messages());
    // findFirst returning false means a read error, reported by step.fail(). A number that is not
    // there sets noMatch instead.
    if (!rs->findFirst(field(QStringLiteral("Number")).equals(number)))
        return step.fail();
    if (rs->noMatch()) {
        // With no contract of that number, the recordset goes back to the earlier row and the
        // message says why.
        step.undo();
        state_.messages().inform(goneText(*rs));
        return false;
    }
    return showReached(step, *rs);
}

void Servise::Form_Activate()
{
    // Activation redraws the current row only while redrawOnActivation_ is set. Otherwise the
    // controls keep what they show.
    if (redrawOnActivation_)
        ShowContract();
}

void Servise::releaseData()
{
    // The recordset is reset before its database closes. The two counter files that
    // CountContractLinks keeps open are closed as well.
    state_.MainRecordset.reset();
    state_.MainDatabase.close();
    state_.CounterContractFile.close();
    state_.CounterDossierFile.close();
}

void Servise::Refr_Click()
{
    // The result is not needed. On failure loadAll has already shown the error and left the
    // earlier contract and lists in place.
    loadAll();
}

void Servise::Exits_Click()
{
    close();
}

void Servise::closeEvent(QCloseEvent* event)
{
    // If the user declines to leave the program, the close is ignored and every window stays open.
    if (!askProgramExit(state_)) {
        event->ignore();
        return;
    }
    // The other windows are closed before the event is accepted, so they go while this window
    // still exists.
    windows().closeAll(exitOrder(), this);
    event->accept();
}

void Servise::For_us_Click()
{
    openWindow(QStringLiteral("frmAbout"));
}

void Servise::firm_dg_Click()
{
    // The client's tax number is handed over as Dan_Number now shows it, saved or not, before
    // spr_firm opens.
    state_.ClientTaxNumber = Dan_Number->text();
    openWindow(QStringLiteral("spr_firm"));
}

void Servise::openWindow(const QString& name)
{
    // openOrRaise takes the window's registered name, the same name listed in exitOrder.
    windows().openOrRaise(name);
}
