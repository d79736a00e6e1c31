/*
 * Builds the service firm's main window: six boxes for the firm's record and picture buttons that
 * open the other windows by their registered names. Form_Load loads the technicians and opens
 * table serv of free.db on its last row. It then hands the database and record set to the shared
 * state, shows the row and copies the boxes into state_.firm. Update_Click writes the boxes back
 * through saveOverShown, checked against the stamp kept in shown_ when the row was last shown or
 * stored. Closing asks whether to end the program, then closes the windows listed by exitOrder.
 */
#include "generator/servise.h"

#include "common/aboutbox.h"
#include "common/dbfailure.h"
#include "common/procedures.h"
#include "common/recordstep.h"
#include "generator/tedorastate.h"
#include "platform/db/database.h"
#include "platform/ui/messages.h"
#include "platform/ui/palette.h"
#include "platform/ui/picturebutton.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "platform/ui/windowsetup.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tedora
{

namespace
{

// What a box shows for a field that is empty or holds only blanks.
const QString kBlank = QStringLiteral(" ");

} // namespace

Servise::Servise(TedoraState& state)
    : WorkingWindow(state.windows(), QStringLiteral("Servise")), state_(state)
{
    setUpFixedWindow(this, QString(), 10350, 3780, kTedoraWindow);
    buildControls();
    // Centred after the size and controls are set, so the final size is the one centred.
    centreOnScreen(this);
}

QStringList Servise::exitOrder()
{
    // These must be the names the other windows register under, as this one registers as
    // "Servise".
    return {QStringLiteral("edit_fu"), QStringLiteral("edit_tech"), QStringLiteral("frmAbout"),
            QStringLiteral("maint1"),  QStringLiteral("maint3"),    QStringLiteral("svidGen"),
            QStringLiteral("svidMake")};
}

void Servise::buildControls()
{
    auto* title = new QLabel(QStringLiteral("Данни за сервизната фирма"), this);
    title->setObjectName(QStringLiteral("Label7"));
    title->setFont(windowFont(QStringLiteral("Arial"), 15.75, true));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: white;"));
    title->setGeometry(twipsRect(2040, 60, 8235, 405));

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Shape1"));
    frame->setFrameShape(QFrame::Box);
    frame->setLineWidth(2);
    frame->setStyleSheet(QStringLiteral("color: white;"));
    frame->setGeometry(twipsRect(1980, 480, 8295, 2535));

    const QFont boxFont = windowFont(QStringLiteral("Arial"), 9.75, true);
    const QFont labelFont = windowFont(QStringLiteral("Arial"), 9, true);
    // A box with its label centred above it; the label reaches down to the box.
    auto box = [&](const QString& name, QRect r, const QString& caption, int labelLeft, int labelTop) {
        auto* l = new QLabel(caption, this);
        l->setFont(labelFont);
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(QStringLiteral("color: white;"));
        // The label's height runs from labelTop down to the box's top, at the box's width: for
        // Ime_Firma that is 795 - 555 = 240 high and 8235 wide.
        l->setGeometry(twipsRect(labelLeft, labelTop, r.width(), r.top() - labelTop));
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setFont(boxFont);
        e->setAlignment(Qt::AlignCenter);
        e->setStyleSheet(boxStyleSheet(QStringLiteral("QLineEdit")));
        e->setGeometry(twipsRect(r.left(), r.top(), r.width(), r.height()));
        return e;
    };
    Ime_Firma = box(QStringLiteral("Ime_Firma"), QRect(1995, 795, 8235, 360),
                    QStringLiteral("Пълно юридическо наименование  на сервизната фирма"), 1995, 555);
    Adres_Firma =
        box(QStringLiteral("Adres_Firma"), QRect(1995, 1395, 8235, 360),
            QStringLiteral("Адрес на сервизната фирма според съдебната регистрация (населено място , адрес)"),
            1995, 1155);
    Adres_Obekt = box(QStringLiteral("Adres_Obekt"), QRect(1995, 1995, 8235, 360),
                      QStringLiteral("Адрес на сервиза (населено място, адрес)"), 2010, 1755);
    Dan_Number = box(QStringLiteral("Dan_Number"), QRect(1980, 2610, 2655, 360),
                     QStringLiteral("Данъчен номер"), 1995, 2340);
    bulst = box(QStringLiteral("bulst"), QRect(4620, 2610, 2295, 360), QStringLiteral("Булстат"), 4635, 2340);
    Phone = box(QStringLiteral("Phone"), QRect(6915, 2610, 3315, 360),
                QStringLiteral("      Телефон за контакти"), 6900, 2340);

    struct Button {
        const char* name;
        const char* icon;
        const char* tip;
        int left, top, width, height;
        void (Servise::*click)();
    };
    // Each entry's click is a member pointer connected in the loop below, so adding a button needs
    // only a new row here.
    const Button buttons[] = {
        {"TDD", "entry", "Попълване и запис на справки за ТДД", 90, 465, 1815, 560, &Servise::TDD_Click},
        {"Spr_TDD", "period", "Подготовка и генериране на файл с периодична справка за ТДД", 90, 1080, 1815,
         560, &Servise::Spr_TDD_Click},
        {"Nastr", "lists", "Редактиране на списъци", 90, 1770, 1815, 560, &Servise::Nastr_Click},
        {"For_us", "about", "За програмата", 90, 2445, 1815, 555, &Servise::For_us_Click},
        {"Refr", "refresh", "Обновяване на записите", 8280, 3090, 615, 615, &Servise::Refr_Click},
        {"Update", "save", "Запис на данните за сервизната фирма", 8940, 3090, 615, 615,
         &Servise::Update_Click},
        {"Exits", "exit", "Изход", 9615, 3090, 615, 615, &Servise::Exits_Click},
    };
    for (const Button& b : buttons) {
        auto* p = pictureButton(this, QString::fromLatin1(b.name),
                                QStringLiteral(":/generator/icons/%1.svg").arg(QString::fromLatin1(b.icon)),
                                QString::fromUtf8(b.tip), twipsRect(b.left, b.top, b.width, b.height), 6);
        // No default button: Enter in a box does nothing.
        p->setAutoDefault(false);
        connect(p, &QPushButton::clicked, this, b.click);
    }
}

bool Servise::Form_Load()
{
    Messages& msg = state_.messages();
    QString error;
    // Without the technicians the window does not open.
    if (!LoadTechnicians(state_, &error)) {
        msg.inform(error);
        return false;
    }
    setWindowTitle(QStringLiteral("Настройка и запис на данните за сервизната фирма"));

    Database db;
    std::unique_ptr<Recordset> rs;
    // When the database does not open, rs stays null, so one check covers both failures and
    // errorText gives the reason either way.
    if (db.open(state_.folder(), QStringLiteral("free.db")))
        rs = db.openTable(QStringLiteral("serv"));
    if (!rs) {
        msg.inform(db.errorText());
        return false;
    }
    // The firm's data is read from the table's last row.
    if (!rs->moveLast())
        return showFailure(msg, *rs);
    const ReadResult<bool> here = rs->hasCurrent();
    if (here.failed())
        return showFailure(msg, *rs);
    // The program never makes the firm's row, so without it there is nothing to show or save.
    if (!here.value()) {
        msg.inform(rs->lacksRowText(QStringLiteral("с данните за сервизната фирма")));
        return false;
    }
    // The window shows what there is, but saves nothing while a field is missing.
    QStringList fields;
    // The boxes' object names double as the serv field names.
    for (QLineEdit* box : boxesInFieldOrder())
        fields << box->objectName();
    written_.clear();
    written_.check(msg, *rs, fields);
    // The old record set is released before the database it was opened on is replaced.
    state_.FirmRecordset.reset();
    state_.FirmDatabase = std::move(db);
    state_.FirmRecordset = std::move(rs);

    // A row that cannot be read keeps the window from opening, although the state already holds
    // the new database and record set.
    if (!ShowFirmRecord())
        return false;
    // Runs after the show, so the settings take the boxes' texts, a lone blank included.
    InitFirmData();
    return true;
}

void Servise::releaseData()
{
    // Same order as at load: the record set goes before its database is closed.
    state_.FirmRecordset.reset();
    state_.FirmDatabase.close();
}

QList<QLineEdit*> Servise::boxesInFieldOrder() const
{
    // The lists built in ShowFirmRecord and Update_Click and read in showFirmTexts are indexed in
    // this order, so all of them follow any change to it.
    return {Phone, Dan_Number, Ime_Firma, Adres_Firma, Adres_Obekt, bulst};
}

bool Servise::ShowFirmRecord()
{
    Recordset* rs = state_.FirmRecordset.get();
    // The stamp first: a change that lands meanwhile makes the save ask.
    Recordset::Stamp stamp;
    // With no record set the stamp stays default and every text is empty, so each box shows one
    // blank.
    if (rs) {
        ReadResult<Recordset::Stamp> read = rs->stamp();
        if (read.failed())
            return showFailure(state_.messages(), *rs);
        stamp = std::move(read).value();
    }
    QStringList texts;
    for (QLineEdit* box : boxesInFieldOrder())
        texts << (rs && rs->hasField(box->objectName()) ? rs->value(box->objectName()).toString()
                                                        : QString());
    // The firm's data goes into every report file: a row that could not be
    // read leaves the boxes as they were.
    if (rs && !rs->readsOk())
        return showFailure(state_.messages(), *rs);
    showFirmTexts(texts);
    // The stamp is replaced only after a complete read, so a failed read keeps comparing saves
    // with the row as last shown.
    shown_ = std::move(stamp);
    return true;
}

void Servise::showFirmTexts(const QStringList& texts)
{
    const QList<QLineEdit*> boxes = boxesInFieldOrder();
    for (int i = 0; i < boxes.size(); ++i) {
        // A field with no value or only blanks shows one blank; any other value shows as stored.
        boxes[i]->setText(isBlankText(texts[i]) ? kBlank : texts[i]);
        // Puts the cursor at the start, so a text longer than its box shows its beginning.
        boxes[i]->setCursorPosition(0);
    }
}

void Servise::InitFirmData()
{
    FirmSettings& f = state_.firm;
    // The one name box fills two settings and the one phone box fills four.
    f.FirmName = Ime_Firma->text();
    f.FirmNameDoc = Ime_Firma->text();
    f.ServicePhone = Phone->text();
    f.TechnicianPhone = Phone->text();
    f.ServiceContactPhones = Phone->text();
    f.ContractPhones = Phone->text();
    f.FirmAddress = Adres_Firma->text();
    f.ServiceAddress = Adres_Obekt->text();
    f.FirmTaxNo = Dan_Number->text();
    f.FirmBulstat = bulst->text();
}

void Servise::Update_Click()
{
    Recordset* rs = state_.FirmRecordset.get();
    // Null when Form_Load did not finish, and then there is nothing to save into.
    if (!rs)
        return;
    if (!written_.allowsSave(state_.messages()))
        return;
    QStringList stored;
    for (QLineEdit* box : boxesInFieldOrder())
        stored << trimmedOrBlank(box->text());
    const QString gone =
        QStringLiteral("Данните на сервизната фирма вече не съществуват %1.").arg(rs->whereText());
    // saveOverShown compares the row with shown_; the first lambda does the store, and the second
    // shows the row afresh.
    const SavedOver saved = saveOverShown(
        state_.messages(), *rs, shown_, gone,
        [this, rs, &stored](QString* error) {
            // A failed edit or update reaches the same error path, which hands the record set's
            // error text back.
            if (rs->edit()) {
                const QList<QLineEdit*> boxes = boxesInFieldOrder();
                for (int i = 0; i < boxes.size(); ++i)
                    rs->setValue(boxes[i]->objectName(), stored[i]);
                if (rs->update())
                    return true;
            }
            // Nothing was stored: the boxes keep what was typed, so it can be saved again.
            *error = rs->errorText();
            return false;
        },
        [this] {
            // The settings are refreshed only when the row was read in full.
            if (ShowFirmRecord())
                InitFirmData();
        });
    // Any outcome other than Stored leaves the boxes as typed and the settings unchanged.
    if (saved != SavedOver::Stored)
        return;
    // The boxes show what was stored, as a read of the row would, without
    // reading it: nothing can fail after the store.
    showFirmTexts(stored);
    InitFirmData();
}

void Servise::Refr_Click()
{
    // Copied before the reload, which may leave the lists changed when it fails.
    const QStringList names = state_.TechnicianNames;
    const int count = state_.TechnicianCount;
    QString error;
    if (!LoadTechnicians(state_, &error)) {
        // An unreadable file keeps the list that was loaded before.
        state_.TechnicianNames = names;
        state_.TechnicianCount = count;
        state_.messages().inform(error);
    }
    // Runs on success and failure alike, so the firm settings always match the boxes.
    InitFirmData();
}

void Servise::TDD_Click()
{
    // Each button opens its window or brings an open one to the front, by the name it is
    // registered under.
    windows().openOrRaise(QStringLiteral("svidMake"));
}

void Servise::Spr_TDD_Click()
{
    windows().openOrRaise(QStringLiteral("maint1"));
}

void Servise::Nastr_Click()
{
    windows().openOrRaise(QStringLiteral("maint3"));
}

void Servise::For_us_Click()
{
    windows().openOrRaise(QStringLiteral("frmAbout"));
}

void Servise::Exits_Click()
{
    // Goes through closeEvent, so the exit question is asked here too.
    close();
}

void Servise::closeEvent(QCloseEvent* event)
{
    // A refusal ignores the event, and the window and program stay open.
    if (!askProgramExit(state_)) {
        event->ignore();
        return;
    }
    // The listed windows are closed first, in exitOrder's order, before this window accepts its
    // own close.
    windows().closeAll(exitOrder(), this);
    event->accept();
}

} // namespace tedora
