/*
 * Browses the contracts of the current expired list: state_.ExpiredNumbers holds their numbers at
 * indices 1 to ExpiredCount, and Position is the index shown. Form_Load fills the pick lists,
 * opens Kasi_all of base_kasi.db as view_ and shows entry 1. The navigation buttons go through
 * moveTo, which keeps the position inside the list and calls ShowExpiredContract, which finds the
 * number in view_ or in a freshly opened view and draws it. Update_Click stores the shown contract
 * inside a transaction, firm_dg and Spravka hand over to other windows, and Exits releases the
 * view and the database. contractShown_ gates every action that needs a current row.
 */
#include "reports/expir.h"

#include "common/dbfailure.h"
#include "common/recordstep.h"
#include "platform/db/criteria.h"
#include "platform/ui/messages.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "platform/ui/windowsetup.h"
#include "register/fiscorastate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

Expir::Expir(FiscoraState& state) : ContractWindow(state, QStringLiteral("Expir"))
{
    setUpFixedWindow(this, QStringLiteral("Изтекли"), 8880, 7440, background());
    buildControls();
    centreOnScreen(this);
}

Expir::~Expir() = default;

void Expir::buildControls()
{
    // Each frame is a white outline; lower() sends it beneath the widgets already on the window,
    // so it never covers the labels and boxes of its group.
    auto frame = [this](int top, int height) {
        auto* f = new QFrame(this);
        f->setFrameShape(QFrame::Box);
        f->setStyleSheet(QStringLiteral("color: white;"));
        f->setGeometry(twipsRect(60, top, 8760, height));
        f->lower();
    };
    const int x0 = 200;

    // The contract: number, dates and variant, then validity, notification, status.
    frame(60, 1300);
    fieldLabel(QStringLiteral("Номер"), twipsRect(x0, 120, 1400, 220));
    Number = numberLabel(twipsRect(x0, 340, 1400, 330));
    fieldLabel(QStringLiteral("Дата"), twipsRect(1750, 120, 1800, 220));
    data = contractBox(QStringLiteral("data"), twipsRect(1750, 340, 1800, 330));
    fieldLabel(QStringLiteral("Важи до"), twipsRect(3700, 120, 1800, 220));
    end_data = contractBox(QStringLiteral("end_data"), twipsRect(3700, 340, 1800, 330));
    fieldLabel(QStringLiteral("Вариант"), twipsRect(5650, 120, 3050, 220));
    Variantt = contractPickList(QStringLiteral("Variantt"), twipsRect(5650, 340, 3050, 330));

    fieldLabel(QStringLiteral("Валидност"), twipsRect(x0, 740, 3000, 220));
    Expired1 = stateLabel(QStringLiteral("Expired1"), twipsRect(x0, 960, 3000, 330), 12);
    fieldLabel(QStringLiteral("Дата на уведомяване"), twipsRect(3350, 740, 2300, 220));
    uved_data1 = stateLabel(QStringLiteral("uved_data1"), twipsRect(3350, 960, 2300, 330), 9.75);
    uved_data1->setStyleSheet(QStringLiteral("color: white;"));
    uved1 = contractCheck(QStringLiteral("uved1"), twipsRect(5700, 1000, 260, 260));
    fieldLabel(QStringLiteral("Статус"), twipsRect(6050, 740, 2300, 220));
    prekr_data1 = stateLabel(QStringLiteral("prekr_data1"), twipsRect(6050, 960, 2300, 330), 12);
    prekr1 = contractCheck(QStringLiteral("prekr1"), twipsRect(8400, 1000, 260, 260));

    // The device.
    frame(1420, 700);
    fieldLabel(QStringLiteral("Тип на апарата"), twipsRect(x0, 1480, 2300, 220));
    model = contractPickList(QStringLiteral("model"), twipsRect(x0, 1700, 2300, 330));
    fieldLabel(QStringLiteral("Номер на КА"), twipsRect(2650, 1480, 1900, 220));
    Number_EKA = contractBox(QStringLiteral("Number_EKA"), twipsRect(2650, 1700, 1900, 330));
    fieldLabel(QStringLiteral("Номер на ФП"), twipsRect(4700, 1480, 1900, 220));
    Number_FP = contractBox(QStringLiteral("Number_FP"), twipsRect(4700, 1700, 1900, 330));
    fieldLabel(QStringLiteral("Дата на Фискализация"), twipsRect(6625, 1480, 2200, 220));
    Data_Fisk = contractBox(QStringLiteral("Data_Fisk"), twipsRect(6750, 1700, 1950, 330));

    // The client.
    frame(2180, 3680);
    fieldLabel(QStringLiteral("Данъчна община"), twipsRect(x0, 2240, 3000, 220));
    Dan_sl = contractPickList(QStringLiteral("Dan_sl"), twipsRect(x0, 2460, 3000, 330));
    fieldLabel(QStringLiteral("Данъчен номер"), twipsRect(3350, 2240, 2600, 220));
    Dan_Number = contractBox(QStringLiteral("Dan_Number"), twipsRect(3350, 2460, 2600, 330));
    fieldLabel(QStringLiteral("Булстат"), twipsRect(6100, 2240, 2600, 220));
    bulst = contractBox(QStringLiteral("bulst"), twipsRect(6100, 2460, 2600, 330));
    // Full-width boxes run from x0 to 8700: 200 + 8500 ends inside the frames, whose right edge is
    // 60 + 8760 = 8820.
    const int fullWidth = 8700 - x0;
    fieldLabel(QStringLiteral("Име на фирмата"), twipsRect(x0, 2840, fullWidth, 220));
    Ime_Firma = contractBox(QStringLiteral("Ime_Firma"), twipsRect(x0, 3060, fullWidth, 330));
    fieldLabel(QStringLiteral("Адрес на фирмата"), twipsRect(x0, 3440, fullWidth, 220));
    Adres_Firma = contractBox(QStringLiteral("Adres_Firma"), twipsRect(x0, 3660, fullWidth, 330));
    fieldLabel(QStringLiteral("Име на обекта"), twipsRect(x0, 4040, fullWidth, 220));
    Ime_Obekt = contractBox(QStringLiteral("Ime_Obekt"), twipsRect(x0, 4260, fullWidth, 330));
    fieldLabel(QStringLiteral("Адрес на обекта"), twipsRect(x0, 4640, fullWidth, 220));
    Adres_Obekt = contractBox(QStringLiteral("Adres_Obekt"), twipsRect(x0, 4860, fullWidth, 330));
    fieldLabel(QStringLiteral("      Телефон / Коментар"), twipsRect(x0, 5240, 4100, 220));
    // x0 + 4100 - 260 = 4040 puts the 260-wide check box flush with the right edge of the phone
    // box, 4300, on the caption's row.
    phyn = contractCheck(QStringLiteral("phyn"), twipsRect(x0 + 4100 - 260, 5220, 260, 260));
    phone = contractBox(QStringLiteral("phone"), twipsRect(x0, 5460, 4100, 330));
    fieldLabel(QStringLiteral("МОЛ"), twipsRect(4450, 5240, 4250, 220));
    mol = contractBox(QStringLiteral("mol"), twipsRect(4450, 5460, 4250, 330));

    const QString searchTip = QStringLiteral("Търсене по начални букви със стрелките нагоре и надолу");
    Dan_sl->setToolTip(searchTip);
    model->setToolTip(searchTip);

    // The counters under the frames.
    Label23 = counterLabel(QStringLiteral("Label23"), twipsRect(x0, 5940, 4200, 240));
    Label22 = counterLabel(QStringLiteral("Label22"), twipsRect(x0, 6190, 4200, 240));
    Label25 = counterLabel(QStringLiteral("Label25"), twipsRect(x0, 6440, 4200, 240));

    // The buttons along the bottom.
    struct Btn {
        const char* name;
        const char* icon;
        const char* tip;
        int left, width;
        void (Expir::*click)();
    };
    // All buttons sit in one row at top 6760, each 615 high. Each entry's slot is a pointer to
    // member that is connected below, so adding a button needs only one line here.
    const Btn buttons[] = {
        {"Spravka", "report", "Попълване на справка за ТДД  и отпечатване на Свидетелство", x0, 1400,
         &Expir::Spravka_Click},
        {"firm_dg", "firm", "Преглед на всички договори на Фирмата", 1700, 1400, &Expir::firm_dg_Click},
        {"First", "first", "Първи Договор", 3400, 615, &Expir::First_Click},
        {"Prev", "prev", "Предишен Договор", 4100, 615, &Expir::Prev_Click},
        {"Update", "save", "Запис на текущия Договор", 4800, 615, &Expir::Update_Click},
        {"Next", "next", "Следващ Договор", 5500, 615, &Expir::Next_Click},
        {"Last", "last", "Последен Договор", 6200, 615, &Expir::Last_Click},
        {"Exits", "exit", "Изход", 8085, 615, &Expir::Exits_Click},
    };
    for (const Btn& b : buttons) {
        QPushButton* p = pictureButton(QString::fromLatin1(b.name), QString::fromLatin1(b.icon),
                                       QString::fromUtf8(b.tip), twipsRect(b.left, 6760, b.width, 615));
        connect(p, &QPushButton::clicked, this, b.click);
    }
}

// The pick lists are read before the database is opened, so a missing list file returns false with
// no view opened.
bool Expir::Form_Load()
{
    QStringList directorates, models;
    if (!readPickList(QStringLiteral("dann.db"), directorates) ||
        !readPickList(QStringLiteral("list.db"), models))
        return false;
    fillPickList(Dan_sl, directorates, false);
    fillPickList(model, models, false);
    fillVariants();

    if (db_.open(state_.folder(), QStringLiteral("base_kasi.db")))
        view_ = db_.openTable(QStringLiteral("Kasi_all"));
    // A null view_ covers both a database that would not open and a table that would not open;
    // either way db_.errorText() is what is told.
    if (!view_) {
        state_.messages().inform(db_.errorText());
        return false;
    }
    checkContractFields(*view_);
    // A first entry that cannot be read leaves the browser shut: its boxes
    // would show no contract of the list.
    return ShowExpiredContract(1);
}

bool Expir::ShowExpiredContract(int position)
{
    const int count = state_.ExpiredCount;
    if (!view_)
        return false;
    RecordStep step(*view_, state_.messages());
    // The view the entry is read through: a contract added since the view
    // was opened is none of its rows, and a fresh view of the table finds it.
    Recordset* reached = view_.get();
    std::unique_ptr<Recordset> fresh;
    bool found = false;
    // Outside 1..count, or with no list, no search runs and found stays false. For example, a
    // count of 5 and a position of 7 draw blank boxes and leave Position at 7.
    if (count >= 1 && position >= 1 && position <= count) {
        // value() gives 0 for an index past the vector, so a list shorter than ExpiredCount
        // searches for number 0 instead of reading out of bounds.
        const Criteria listed = field(QStringLiteral("Number")).equals(state_.ExpiredNumbers.value(position));
        // A false return from findFirst is a read failure, not a miss; a miss shows only in
        // noMatch().
        if (!view_->findFirst(listed))
            return step.fail();
        if (view_->noMatch()) {
            fresh = db_.openTable(QStringLiteral("Kasi_all"));
            if (!fresh)
                return step.fail(db_.errorText());
            if (!fresh->findFirst(listed))
                return step.fail(fresh->errorText());
            // A fresh view that misses too is discarded, and reached stays on the old view, whose
            // noMatch() then gives found false.
            if (!fresh->noMatch())
                reached = fresh.get();
        }
        // A number that is no longer in the table shows blanks, never the
        // contract the view stood on before.
        found = !reached->noMatch();
    }
    ShownContract shown;
    QString error;
    // Nothing of the window has changed before this read succeeds: on failure, Position,
    // contractShown_, view_ and the boxes all keep the earlier entry.
    if (!readContract(found ? reached : nullptr, shown, error))
        return step.fail(error);

    // The fresh view replaces view_ only when it holds the found contract, so later saves act on
    // that row.
    if (fresh && found)
        view_ = std::move(fresh);
    Position = position;
    contractShown_ = found;
    drawContract(shown);
    return true;
}

void Expir::moveTo(int position)
{
    const int count = state_.ExpiredCount;
    if (count < 1)
        return;
    // The count check comes first because std::clamp needs 1 <= count. With a count of 5, Prev
    // from 1 gives 0 and clamps to 1, and Next from 5 gives 6 and clamps to 5; each case re-reads
    // that entry.
    ShowExpiredContract(std::clamp(position, 1, count));
}

void Expir::First_Click()
{
    moveTo(1);
}

void Expir::Prev_Click()
{
    moveTo(Position - 1);
}

void Expir::Next_Click()
{
    moveTo(Position + 1);
}

void Expir::Last_Click()
{
    moveTo(state_.ExpiredCount);
}

void Expir::Update_Click()
{
    // Blank boxes (contractShown_ false) have no row under the view to write to.
    if (state_.ExpiredCount < 1 || !contractShown_)
        return;
    Messages& messages = state_.messages();
    // The save and the read that shows it as stored go together: a contract
    // that cannot be read again after its write is not stored either.
    Transaction saving(*view_);
    // Every return before commit() below leaves the transaction uncommitted.
    if (!saving.begun()) {
        messages.inform(saving.errorText());
        return;
    }
    // The current row is tested after the transaction has begun and before anything is written.
    const ReadResult<bool> present = view_->hasCurrent();
    if (present.failed()) {
        showFailure(messages, *view_);
        return;
    }
    if (!present.value()) {
        // Another program removed it: nothing to store into; the boxes stay.
        messages.inform(QStringLiteral("Договорът вече не съществува във файла base_kasi.db."));
        return;
    }
    ShownContract shown;
    QString error;
    // When storeContractRow gives false, this method returns with no message of its own, and the
    // boxes keep what the user typed.
    if (!storeContractRow(*view_))
        return;
    // Reading the row back gives the values as stored, and these are drawn only after the commit.
    if (!readContract(view_.get(), shown, error)) {
        messages.inform(error);
        return;
    }
    if (!saving.commit()) {
        messages.inform(saving.errorText());
        return;
    }
    drawContract(shown);
}

void Expir::firm_dg_Click()
{
    if (!contractShown_)
        return;
    // The tax number is handed over through the state before spr_firm is opened or raised.
    state_.ClientTaxNumber = Dan_Number->text();
    state_.windows().openOrRaise(QStringLiteral("spr_firm"));
}

void Expir::Spravka_Click()
{
    if (!contractShown_)
        return;
    // svidExpir is the report-record window that fills its record from this browser's controls.
    state_.windows().openOrRaise(QStringLiteral("svidExpir"));
}

void Expir::closeView()
{
    // The view goes before the database it was opened from, so no recordset outlives the close.
    view_.reset();
    db_.close();
}

void Expir::Exits_Click()
{
    closeView();
    close();
}

void registerExpir(FiscoraState& state)
{
    // The factory keeps a reference to state, which must outlive the registry's use of it.
    state.windows().registerWindow(QStringLiteral("Expir"), [&state] { return new Expir(state); });
}
