#include "register/servise.h"

#include "common/dbfailure.h"
#include "common/procedures.h"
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
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

static void initRegisterResources()
{
    Q_INIT_RESOURCE(register);
}

namespace
{

const QColor kBackground(250, 168, 10);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 192, 0);

// Static labels: white bold Arial 9 pt, centred.
QLabel* staticLabel(QWidget* parent, const QString& text, QRect r, const QString& name = {})
{
    auto* l = new QLabel(text, parent);
    if (!name.isEmpty())
        l->setObjectName(name);
    l->setFont(windowFont(QStringLiteral("Arial"), 9, true));
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("color: white;"));
    l->setGeometry(r);
    return l;
}

QString boxStyle(const QString& cls)
{
    return QStringLiteral("%1 { background-color: rgb(218, 233, 232); color: black; }").arg(cls);
}

void setLabelColour(QLabel* label, const QColor& colour)
{
    label->setStyleSheet(
        QStringLiteral("color: rgb(%1, %2, %3);").arg(colour.red()).arg(colour.green()).arg(colour.blue()));
}

bool isBlank(const QVariant& v)
{
    return v.isNull() || v.toString().trimmed().isEmpty();
}

} // namespace

Servise::Servise(FiscoraState& state)
    : WorkingWindow(state.windows(), QStringLiteral("Servise")), state_(state)
{
    initRegisterResources();
    setUpFixedWindow(this, QString(), 10350, 7410, kBackground);
    buildControls();
    connectEditing();
    connectPrinting();
    centreOnScreen(this);
}

QStringList Servise::exitOrder()
{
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
    const QFont boxFont = windowFont(QStringLiteral("Arial"), 9.75, true);

    auto lineEdit = [&](const QString& name, QRect r) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setFont(boxFont);
        e->setAlignment(Qt::AlignCenter);
        e->setStyleSheet(boxStyle(QStringLiteral("QLineEdit")));
        e->setGeometry(r);
        return e;
    };
    auto pickList = [&](const QString& name, QRect r) {
        auto* c = new QComboBox(this);
        c->setObjectName(name);
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setFont(boxFont);
        c->lineEdit()->setAlignment(Qt::AlignCenter);
        c->setStyleSheet(boxStyle(QStringLiteral("QComboBox")));
        c->setGeometry(r);
        return c;
    };
    auto checkBox = [&](const QString& name, QRect r) {
        auto* c = new QCheckBox(this);
        c->setObjectName(name);
        c->setGeometry(r);
        return c;
    };
    auto button = [&](const QString& name, const QString& icon, const QString& tip, QRect r) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        b->setIcon(QIcon(QStringLiteral(":/register/icons/%1.svg").arg(icon)));
        b->setIconSize(r.size() - QSize(8, 8));
        b->setToolTip(tip);
        b->setGeometry(r);
        b->setFocusPolicy(Qt::TabFocus);
        return b;
    };
    auto stateLabel = [&](const QString& name, QRect r, double points) {
        auto* l = new QLabel(QStringLiteral(" "), this);
        l->setObjectName(name);
        l->setFont(windowFont(QStringLiteral("Arial"), points, true));
        l->setAlignment(Qt::AlignCenter);
        l->setGeometry(r);
        return l;
    };

    // The button column on the left.
    const int bx = 150, bw = 1140, bh = 400;
    // The group labels are narrower than their one-line text, so both break
    // after their first word alike instead of leaving the colon on its own line.
    staticLabel(this, QStringLiteral("Отпечатване на :"), twipsRect(120, 40, 1200, 420))->setWordWrap(true);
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
    int y = 470;
    for (const Btn& b : printButtons) {
        button(QString::fromUtf8(b.name), QString::fromUtf8(b.icon), QString::fromUtf8(b.tip),
               twipsRect(bx, y, bw, bh));
        y += bh + 25;
    }
    staticLabel(this, QStringLiteral("Попълване на :"), twipsRect(120, y, 1200, 420))->setWordWrap(true);
    y += 440;
    const Btn fillButtons[] = {
        {"ServRun", "service", "Попълване на протокол за сервиз"},
        {"ProgrRun", "reprogram", "Попълване на протокол за препрограмиране"},
        {"protfp", "memory", "Попълване на протокол за смяна на ФП"},
        {"Factura", "invoice", "Издаване на Фактура"},
        {"TDD", "report", "Попълване на справка за ТДД  и отпечатване на Свидетелство"},
        {"dosie_l", "book", "Преглед на електронното Досие"},
        {"Spravki", "chart", "Справки за Договори, Фактури. Печат бланки."},
        {"Spr_TDD", "file", "Подготовка и генериране на файл със справка за ТДД"},
        {"Nastr", "lists", "Редактиране на списъци"},
        {"For_us", "about", "За програмата"},
    };
    const char* opens[] = {"Serv",       "Progr",  "protFpMake", "factdds_make", "svidMake",
                           "Dosie_look", "maint2", "maint",      "maint3",       nullptr};
    for (int i = 0; i < 10; ++i) {
        const Btn& b = fillButtons[i];
        QPushButton* p = button(QString::fromUtf8(b.name), QString::fromUtf8(b.icon),
                                QString::fromUtf8(b.tip), twipsRect(bx, y, bw, bh));
        if (opens[i]) {
            const QString target = QString::fromUtf8(opens[i]);
            connect(p, &QPushButton::clicked, this, [this, target] { openWindow(target); });
        }
        y += bh + 25;
        if (i == 4)
            y += 60; // a gap between the fill-in buttons and the others
    }
    connect(findChild<QPushButton*>(QStringLiteral("For_us")), &QPushButton::clicked, this,
            &Servise::For_us_Click);

    auto* column = new QFrame(this);
    column->setFrameShape(QFrame::Box);
    column->setStyleSheet(QStringLiteral("color: white;"));
    column->setGeometry(twipsRect(30, 30, 1380, 7350));
    column->lower();

    // Row 1: number, dates, variant, number jump.
    const int x0 = 1500;
    staticLabel(this, QStringLiteral("Номер *"), twipsRect(x0, 100, 1200, 220));
    Number = new QLabel(this);
    Number->setObjectName(QStringLiteral("Number"));
    Number->setFont(boxFont);
    Number->setAlignment(Qt::AlignCenter);
    Number->setFrameShape(QFrame::Box);
    Number->setAutoFillBackground(true);
    Number->setStyleSheet(QStringLiteral(
        "QLabel { background-color: rgb(218, 233, 232); color: black; border: 1px solid black; }"));
    Number->setGeometry(twipsRect(x0, 320, 1200, 330));
    staticLabel(this, QStringLiteral("Дата"), twipsRect(2800, 100, 1500, 220));
    data = lineEdit(QStringLiteral("data"), twipsRect(2800, 320, 1500, 330));
    staticLabel(this, QStringLiteral("Важи до"), twipsRect(4400, 100, 1500, 220));
    end_data = lineEdit(QStringLiteral("end_data"), twipsRect(4400, 320, 1500, 330));
    staticLabel(this, QStringLiteral("Вариант"), twipsRect(6000, 100, 1700, 220));
    Variantt = pickList(QStringLiteral("Variantt"), twipsRect(6000, 320, 1700, 330));
    staticLabel(this, QStringLiteral("Към Договор №"), twipsRect(8000, 100, 1700, 220));
    Search_dg = lineEdit(QStringLiteral("Search_dg"), twipsRect(8000, 320, 1500, 330));
    Search_dg->setToolTip(QStringLiteral("Номер на търсения Договор"));
    button(QStringLiteral("Search_dog"), QStringLiteral("go"),
           QStringLiteral("Директен преход към избрания номер Договор"), twipsRect(9560, 290, 700, 390));

    // Row 2: validity, notification, status.
    staticLabel(this, QStringLiteral("Валидност"), twipsRect(x0, 700, 3000, 220));
    Expired1 = stateLabel(QStringLiteral("Expired1"), twipsRect(x0, 920, 3000, 330), 12);
    staticLabel(this, QStringLiteral("Дата на уведомяване"), twipsRect(4600, 700, 2300, 220));
    uved_data1 = stateLabel(QStringLiteral("uved_data1"), twipsRect(4600, 920, 2300, 330), 9.75);
    uved_data1->setStyleSheet(QStringLiteral("color: white;"));
    uved1 = checkBox(QStringLiteral("uved1"), twipsRect(6950, 960, 260, 260));
    staticLabel(this, QStringLiteral("Статус"), twipsRect(7400, 700, 2500, 220));
    prekr_data1 = stateLabel(QStringLiteral("prekr_data1"), twipsRect(7400, 920, 2500, 330), 12);
    prekr1 = checkBox(QStringLiteral("prekr1"), twipsRect(9950, 960, 260, 260));

    // Row 3: the device.
    staticLabel(this, QStringLiteral("Тип на апарата *"), twipsRect(x0, 1300, 2300, 220));
    model = pickList(QStringLiteral("model"), twipsRect(x0, 1520, 2300, 330));
    staticLabel(this, QStringLiteral("Номер на КА *"), twipsRect(3900, 1300, 1900, 220));
    Number_EKA = lineEdit(QStringLiteral("Number_EKA"), twipsRect(3900, 1520, 1900, 330));
    staticLabel(this, QStringLiteral("Номер на ФП *"), twipsRect(5900, 1300, 1900, 220));
    Number_FP = lineEdit(QStringLiteral("Number_FP"), twipsRect(5900, 1520, 1900, 330));
    staticLabel(this, QStringLiteral("Дата на Фискализация"), twipsRect(7900, 1300, 2350, 220));
    Data_Fisk = lineEdit(QStringLiteral("Data_Fisk"), twipsRect(7900, 1520, 2350, 330));

    // Row 4: the client's tax data.
    staticLabel(this, QStringLiteral("Данъчна община"), twipsRect(x0, 1900, 3000, 220));
    Dan_sl = pickList(QStringLiteral("Dan_sl"), twipsRect(x0, 2120, 3000, 330));
    staticLabel(this, QStringLiteral("Данъчен номер *"), twipsRect(4600, 1900, 2750, 220));
    Dan_Number = lineEdit(QStringLiteral("Dan_Number"), twipsRect(4600, 2120, 2750, 330));
    staticLabel(this, QStringLiteral("Булстат *"), twipsRect(7500, 1900, 2750, 220));
    bulst = lineEdit(QStringLiteral("bulst"), twipsRect(7500, 2120, 2750, 330));

    // Rows 5 to 8: full width.
    const int fullWidth = 10250 - x0;
    staticLabel(this, QStringLiteral("Име на фирмата *"), twipsRect(x0, 2500, fullWidth, 220));
    Ime_Firma = lineEdit(QStringLiteral("Ime_Firma"), twipsRect(x0, 2720, fullWidth, 330));
    staticLabel(this, QStringLiteral("Адрес на фирмата *"), twipsRect(x0, 3100, fullWidth, 220));
    Adres_Firma = lineEdit(QStringLiteral("Adres_Firma"), twipsRect(x0, 3320, fullWidth, 330));
    staticLabel(this, QStringLiteral("Име на обекта *"), twipsRect(x0, 3700, fullWidth, 220));
    Ime_Obekt = lineEdit(QStringLiteral("Ime_Obekt"), twipsRect(x0, 3920, fullWidth, 330));
    staticLabel(this, QStringLiteral("Адрес на обекта *"), twipsRect(x0, 4300, fullWidth, 220));
    Adres_Obekt = lineEdit(QStringLiteral("Adres_Obekt"), twipsRect(x0, 4520, fullWidth, 330));

    // Row 9: phone with its print mark, and the responsible person.
    staticLabel(this, QStringLiteral("      Телефон / Коментар *"), twipsRect(x0, 4900, 4300, 220));
    phyn = checkBox(QStringLiteral("phyn"), twipsRect(x0 + 4300 - 260, 4880, 260, 260));
    phone = lineEdit(QStringLiteral("phone"), twipsRect(x0, 5120, 4300, 330));
    staticLabel(this, QStringLiteral("МОЛ *"), twipsRect(5950, 4900, 4300, 220));
    mol = lineEdit(QStringLiteral("mol"), twipsRect(5950, 5120, 4300, 330));

    // Bottom left: the counters, then the client list, copy and new.
    auto counter = [&](const QString& name, int top) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        l->setFont(windowFont(QStringLiteral("Arial"), 9, true));
        l->setStyleSheet(QStringLiteral("color: white;"));
        l->setGeometry(twipsRect(x0, top, 3400, 240));
        return l;
    };
    Label23 = counter(QStringLiteral("Label23"), 5560);
    Label22 = counter(QStringLiteral("Label22"), 5810);
    Label25 = counter(QStringLiteral("Label25"), 6060);
    QPushButton* firm =
        button(QStringLiteral("firm_dg"), QStringLiteral("firm"),
               QStringLiteral("Преглед на всички договори на Фирмата"), twipsRect(x0, 6450, 700, 600));
    connect(firm, &QPushButton::clicked, this, &Servise::firm_dg_Click);
    button(QStringLiteral("Duplicate"), QStringLiteral("copy"),
           QStringLiteral("Добавяне на  нов Договор, копие на текущия "),
           twipsRect(x0 + 800, 6450, 700, 600));
    button(QStringLiteral("AddNew"), QStringLiteral("add"), QStringLiteral("Добавяне на нов празен Договор"),
           twipsRect(x0 + 1600, 6450, 700, 600));

    // Bottom right: the text search, then the moves, refresh, save and exit.
    button(QStringLiteral("FindPrevious"), QStringLiteral("findprev"),
           QStringLiteral("Търсене в посока към началото на Договорите"), twipsRect(5100, 5700, 700, 560));
    staticLabel(this, QStringLiteral("Търсене"), twipsRect(5900, 5500, 3400, 220));
    Find = lineEdit(QStringLiteral("Find"), twipsRect(5900, 5720, 3400, 520));
    button(QStringLiteral("FindNext"), QStringLiteral("findnext"),
           QStringLiteral("Търсене в посока към края на Договорите"), twipsRect(9400, 5700, 700, 560));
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
        button(QString::fromUtf8(b.name), QString::fromUtf8(b.icon), QString::fromUtf8(b.tip),
               twipsRect(x, 6450, 680, 600));
        x += 760;
    }
    connect(findChild<QPushButton*>(QStringLiteral("Refr")), &QPushButton::clicked, this,
            &Servise::Refr_Click);
    connect(findChild<QPushButton*>(QStringLiteral("Exits")), &QPushButton::clicked, this,
            &Servise::Exits_Click);

    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    frame->setStyleSheet(QStringLiteral("color: white;"));
    frame->setGeometry(twipsRect(1450, 5480, 8850, 1880));
    frame->lower();
}

bool Servise::Form_Load()
{
    return loadAll();
}

bool Servise::loadAll()
{
    // Everything is read first and put in place only when every file could be
    // read, so a refresh that fails leaves the earlier state as it was.
    Messages& msg = state_.messages();
    QString error;

    const QStringList oldNames = state_.TechnicianNames;
    const int oldCount = state_.TechnicianCount;
    auto restoreTechnicians = [&] {
        state_.TechnicianNames = oldNames;
        state_.TechnicianCount = oldCount;
    };
    FirmSettings firm;
    if (!LoadTechnicians(state_, &error) || !loadFirmSettings(state_.folder(), firm, &error)) {
        restoreTechnicians();
        msg.inform(error);
        return false;
    }

    QStringList directorates, models;
    if (!readPickList(QStringLiteral("dann.db"), directorates) ||
        !readPickList(QStringLiteral("list.db"), models)) {
        restoreTechnicians();
        return false;
    }

    Database db;
    std::unique_ptr<Recordset> rs;
    if (db.open(state_.folder(), QStringLiteral("base_kasi.db")))
        rs = db.openTable(QStringLiteral("Kasi_all"));
    if (!rs) {
        restoreTechnicians();
        msg.inform(db.errorText());
        return false;
    }
    if (!rs->moveLast()) {
        restoreTechnicians();
        return showFailure(msg, *rs);
    }
    // The window opens without every field, but saves nothing then.
    missingFields_ = missingFieldsText(*rs, QStringLiteral("base_kasi.db"), writtenFields());
    if (!missingFields_.isEmpty())
        msg.inform(missingFields_);

    state_.firm = firm;
    setWindowTitle(state_.firm.FirmName);
    fillPickList(Dan_sl, directorates);
    fillPickList(model, models);
    Variantt->clear();
    Variantt->addItems({QStringLiteral("1(Първи)"), QStringLiteral("2(Втори)"), QStringLiteral("3(Трети)")});

    state_.MainRecordset.reset();
    state_.MainDatabase = std::move(db);
    state_.MainRecordset = std::move(rs);
    ShowContract();
    return true;
}

bool Servise::readPickList(const QString& file, QStringList& items)
{
    QString error;
    const std::unique_ptr<Recordset> rs =
        Database::openTable(state_.folder(), file, QStringLiteral("models"), &error);
    if (!rs) {
        state_.messages().inform(error);
        return false;
    }
    bool read = rs->moveFirst();
    for (; read && !rs->eof(); read = rs->moveNext())
        items << rs->value(QStringLiteral("model")).toString().trimmed();
    if (!read || !rs->readsOk())
        return showFailure(state_.messages(), *rs);
    return true;
}

void Servise::fillPickList(QComboBox* box, QStringList items)
{
    box->clear();
    if (items.isEmpty()) {
        box->setEditText(QStringLiteral(" "));
        return;
    }
    std::sort(items.begin(), items.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    box->addItems(items);
}

void Servise::showText(QWidget* box, const QVariant& value)
{
    const QString text = isBlank(value) ? QStringLiteral(" ") : value.toString();
    if (auto* e = qobject_cast<QLineEdit*>(box)) {
        e->setText(text);
        e->setCursorPosition(0);
    } else if (auto* c = qobject_cast<QComboBox*>(box)) {
        c->setEditText(text);
    }
}

void Servise::showDate(QLineEdit* box, const QVariant& value)
{
    box->setText(QStringLiteral(" "));
    if (isBlank(value))
        return;
    QString out = QStringLiteral(" ");
    FormatDocDate(state_.messages(), value.toString(), out);
    box->setText(out);
}

void Servise::showEmpty()
{
    Number->setText(QStringLiteral(" "));
    for (QLineEdit* e : {data, end_data, Number_EKA, Number_FP, Data_Fisk, Dan_Number, bulst, Ime_Firma,
                         Adres_Firma, Ime_Obekt, Adres_Obekt, phone, mol})
        e->setText(QStringLiteral(" "));
    for (QComboBox* c : {Variantt, model, Dan_sl})
        c->setEditText(QStringLiteral(" "));
    phyn->setChecked(false);
    uved1->setChecked(false);
    uved_data1->setText(QStringLiteral(" "));
    prekr1->setChecked(false);
    prekr_data1->setText(QStringLiteral(" "));
}

void Servise::ShowContract()
{
    Expired1->setText(QStringLiteral(" "));
    Recordset* rs = state_.MainRecordset.get();
    const ReadResult<bool> here = rs ? rs->hasCurrent() : ReadResult<bool>(false);
    if (!here.failed() && !here.value()) {
        unreadText_.clear();
        showEmpty();
        showCounters();
        return;
    }
    // Every field is read before any box changes: a contract that cannot be
    // read leaves the boxes as they were, and the save refuses them.
    static const char* const names[] = {"Number",    "Data",      "Phone",       "End_Data",  "Variantt",
                                        "Model",     "Number_EKA", "Number_FP",  "Dan_Sl",    "Dan_Number",
                                        "Data_Fisk", "Ime_Firma", "Adres_Firma", "Ime_Obekt", "Adres_Obekt",
                                        "mol",       "bulst",     "phyn",        "yn1",       "tx1",
                                        "yn2"};
    QHash<QString, QVariant> row;
    if (!here.failed())
        for (const char* name : names)
            if (rs->hasField(QString::fromLatin1(name))) // a missing one was named at opening
                row.insert(QString::fromLatin1(name), rs->value(QString::fromLatin1(name)));
    if (here.failed() || !rs->readsOk()) {
        unreadText_ = rs->errorText();
        showFailure(state_.messages(), *rs);
        return;
    }
    unreadText_.clear();
    auto v = [&row](const char* name) { return row.value(QString::fromLatin1(name)); };

    Number->setText(QString::number(v("Number").toLongLong()));
    showDate(data, v("Data"));
    showText(phone, v("Phone"));
    const QVariant end = v("End_Data");
    showDate(end_data, end);
    if (!isBlank(end)) {
        const QDate until = reading::readDate(end.toString().left(10));
        if (until.isValid()) {
            const bool expired = until < state_.clock().today();
            Expired1->setText(expired ? QStringLiteral("ИЗТЕКЪЛ ДОГОВОР")
                                      : QStringLiteral("ВАЛИДЕН ДОГОВОР"));
            setLabelColour(Expired1, expired ? kRed : kGreen);
        }
    }
    showText(Variantt, v("Variantt"));
    showText(model, v("Model"));
    showText(Number_EKA, v("Number_EKA"));
    showText(Number_FP, v("Number_FP"));
    showText(Dan_sl, v("Dan_Sl"));
    showText(Dan_Number, v("Dan_Number"));
    showDate(Data_Fisk, v("Data_Fisk"));
    showText(Ime_Firma, v("Ime_Firma"));
    showText(Adres_Firma, v("Adres_Firma"));
    showText(Ime_Obekt, v("Ime_Obekt"));
    showText(Adres_Obekt, v("Adres_Obekt"));
    showText(mol, v("mol"));
    showText(bulst, v("bulst"));

    phyn->setChecked(v("phyn").toInt() != 0);
    if (v("yn1").toInt() == 0) {
        uved1->setChecked(false);
        uved_data1->setText(QStringLiteral(" "));
    } else {
        uved1->setChecked(true);
        // A notified contract without a date text still shows one blank.
        const QVariant notified = v("tx1");
        uved_data1->setText(isBlank(notified) ? QStringLiteral(" ") : notified.toString());
    }
    const bool terminated = v("yn2").toInt() != 0;
    prekr1->setChecked(terminated);
    prekr_data1->setText(terminated ? QStringLiteral("ПРЕКРАТЕН") : QStringLiteral("АКТИВЕН"));
    setLabelColour(prekr_data1, terminated ? kRed : kGreen);

    showCounters();
}

void Servise::showCounters()
{
    QString error;
    if (!CountContractLinks(state_, this, &error))
        state_.messages().inform(error);
    Label23->setText(QStringLiteral("Брой Договори на ФУ : ") + QString::number(state_.DeviceContractCount));
    Label22->setText(QStringLiteral("Брой ремонти за Договора : ") +
                     QString::number(state_.ContractRepairCount));
    Label25->setText(QStringLiteral("Брой ФУ на тази фирма : ") + QString::number(state_.ClientDeviceCount));
    setLabelColour(Label25, state_.ClientHasExpiredContract ? kRed : kGreen);
}

void Servise::Form_Activate()
{
    ShowContract();
}

void Servise::Refr_Click()
{
    loadAll();
}

void Servise::Exits_Click()
{
    close();
}

void Servise::closeEvent(QCloseEvent* event)
{
    if (!state_.messages().ask(QStringLiteral("Желаете ли изход от програмата."))) {
        event->ignore();
        return;
    }
    windows().closeAll(exitOrder(), this);
    event->accept();
}

void Servise::For_us_Click()
{
    openWindow(QStringLiteral("frmAbout"));
}

void Servise::firm_dg_Click()
{
    state_.ClientTaxNumber = Dan_Number->text();
    openWindow(QStringLiteral("spr_firm"));
}

void Servise::openWindow(const QString& name)
{
    windows().openOrRaise(name);
}
