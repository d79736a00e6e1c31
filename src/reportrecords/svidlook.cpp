#include "reportrecords/svidlook.h"

#include "common/procedures.h"
#include "platform/ui/clock.h"
#include "platform/ui/messages.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "register/fiscorastate.h"
#include "reportrecords/reportrecord.h"
#include "reportrecords/svidetelstvo.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

static void initBrowserResources()
{
    // The pictures of the main window, the list editors and the entry window.
    Q_INIT_RESOURCE(register);
    Q_INIT_RESOURCE(lists);
    Q_INIT_RESOURCE(svidmake);
}

namespace
{

const QColor kBackground(250, 168, 10);

const QString kBoxStyle = QStringLiteral("QLineEdit { background-color: rgb(218, 233, 232); color: black; }");

// One caption and the box after it on a row of the window; twips. The rows
// and captions are those of the entry window.
struct BoxPlace {
    int row;
    const char* caption; // nullptr: the second box of a caption
    int captionLeft, captionWidth;
    const char* box;
    int left, width;
};

const BoxPlace kPlaces[] = {
    {1, "Данъчен номер : ", 120, 2640, "dan_nmb", 2800, 1500},
    {1, "ЕГН : ", 4360, 900, "egene", 5320, 1500},
    {1, "БУЛСТАТ : ", 6880, 1400, "bulst", 8340, 1600},
    {2, "Име на Фирмата : ", 120, 2640, "firma", 2800, 8820},
    {3, "Адрес на Фирмата : ", 120, 2640, "f_town", 2800, 2200},
    {3, nullptr, 0, 0, "f_addres", 5060, 6560},
    {4, "Управител : ", 120, 2640, "mol1", 2800, 3400},
    {4, "Име на обекта : ", 6260, 1900, "obekt", 8220, 3400},
    {5, "Адрес на Обекта :", 120, 2640, "ob_town", 2800, 2200},
    {5, nullptr, 0, 0, "ob_adres", 5060, 4100},
    {5, "тел. :", 9220, 700, "ob_phone", 9980, 1640},
    {6, "ТДД Фирма :", 120, 2640, "f_tdd", 2800, 3000},
    {6, "Адрес ТДД :", 5860, 1380, "tdd_adres", 7300, 4320},
    {7, "Модел на ФУ :", 120, 2640, "model", 2800, 3000},
    {7, "ЦРУ за ЕСФП :", 5860, 1380, "cru", 7300, 4320},
    {8, "Бенз.(газо)колонки :", 120, 2640, "kolonki", 2800, 8820},
    {9, "№ свид. ДАМТН :", 120, 2640, "sv_nmb", 2800, 1000},
    {9, nullptr, 0, 0, "sv_data", 3860, 1400},
    {9, "Номер ЕКАФП :", 5320, 1500, "nmb_eka", 6880, 1700},
    {9, "Номер ФП :", 8640, 1160, "nmb_fp", 9860, 1760},
    {10, "Договор № :", 120, 2640, "dog_nmb", 2800, 1400},
    {10, "Валиден от :", 4260, 1500, "data_start", 5820, 1700},
    {10, "Важи до :", 7580, 1260, "data_end", 8900, 1700},
    {11, "Име на Сервиза : ", 120, 2640, "s_name", 2800, 5000},
    {11, "тел. :", 7860, 700, "s_phone", 8620, 3000},
    {12, "Адрес на Сервиза : ", 120, 2640, "s_town", 2800, 2200},
    {12, nullptr, 0, 0, "s_adres", 5060, 6560},
    {13, "Сервизен техник : ", 120, 2640, "s_tehn", 2800, 4000},
    {13, "Дата :", 6860, 900, "s_data", 7820, 1600},
};

const int kWindowWidth = 11740;
const int kWindowHeight = 8160;
const int kBoxHeight = 330;

int rowTop(int row)
{
    return 600 + (row - 1) * 420;
}

// The stored fields shown in the boxes; the event dates and tx1 go their own way.
struct Shown {
    const char* box;
    const char* field;
};

const Shown kShown[] = {
    {"dan_nmb", "dan_nmb"},   {"egene", "egn"},       {"bulst", "bulst"},
    {"firma", "name_f"},      {"f_town", "town_f"},   {"f_addres", "adres_f"},
    {"mol1", "uprav"},        {"obekt", "obekt"},     {"ob_town", "town_o"},
    {"ob_adres", "adres_o"},  {"ob_phone", "tel_o"},  {"f_tdd", "tdd_f"},
    {"model", "model"},       {"cru", "cru"},         {"kolonki", "benz"},
    {"sv_nmb", "nmb_sv"},     {"sv_data", "data_sv"}, {"nmb_eka", "nmb_fu"},
    {"nmb_fp", "nmb_fp"},     {"s_name", "name_s"},   {"s_town", "town_s"},
    {"s_adres", "adres_s"},   {"s_phone", "tel_s"},   {"s_tehn", "tehn"},
    {"s_reason", "prekr_p"},  {"dog_nmb", "nmb_dog"}, {"data_start", "data_start"},
    {"data_end", "data_end"},
};

bool blank(const QString& text)
{
    return text.trimmed().isEmpty();
}

} // namespace

svidLook::svidLook(FiscoraState& state, const QString& designName, const QString& sourceName)
    : WorkingWindow(state.windows(), designName), state_(state), sourceName_(sourceName)
{
    initBrowserResources();
    setWindowTitle(QStringLiteral("Преглед на записаните справки за ТДД касаещи текущия Договор"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(twipsSize(kWindowWidth, kWindowHeight));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBackground);
    setPalette(pal);
    setAutoFillBackground(true);
    buildControls();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

svidLook::~svidLook() = default;

void svidLook::buildControls()
{
    const QFont captionFont = windowFont(QStringLiteral("Arial"), 9, true);
    const QFont boxFont = windowFont(QStringLiteral("Arial"), 9.75, true, true);

    auto caption = [&](const QString& text, QRect r,
                       Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter) {
        auto* l = new QLabel(text, this);
        l->setFont(captionFont);
        l->setAlignment(align);
        l->setStyleSheet(QStringLiteral("color: white;"));
        l->setGeometry(r);
        return l;
    };
    auto box = [&](const QString& name, QRect r) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setFont(boxFont);
        e->setStyleSheet(kBoxStyle);
        e->setGeometry(r);
        return e;
    };

    auto* title = caption(QStringLiteral("Справка за ТДД"), twipsRect(120, 100, kWindowWidth - 240, 400),
                          Qt::AlignCenter);
    title->setObjectName(QStringLiteral("Title"));
    title->setFont(windowFont(QStringLiteral("Arial"), 12, true));

    for (const BoxPlace& p : kPlaces) {
        if (p.caption)
            caption(QString::fromUtf8(p.caption),
                    twipsRect(p.captionLeft, rowTop(p.row), p.captionWidth, kBoxHeight));
        box(QString::fromUtf8(p.box), twipsRect(p.left, rowTop(p.row), p.width, kBoxHeight));
    }

    // The reason digit under its caption, its legend beside it.
    caption(QStringLiteral("Причина за прекратяване :"), twipsRect(120, rowTop(14), 3400, kBoxHeight),
            Qt::AlignLeft | Qt::AlignVCenter);
    box(QStringLiteral("s_reason"), twipsRect(120, rowTop(15), 420, kBoxHeight));
    auto* legend = caption(QStringLiteral("1-кражба на ФУ   2-загубване на ФУ 3-унищожаване на ФУ 0-друга"),
                           twipsRect(640, rowTop(15), 6300, kBoxHeight), Qt::AlignLeft | Qt::AlignVCenter);
    legend->setObjectName(QStringLiteral("reasonLegend"));

    auto edit = [this](const char* name) { return findChild<QLineEdit*>(QString::fromUtf8(name)); };
    dan_nmb = edit("dan_nmb");
    egene = edit("egene");
    bulst = edit("bulst");
    firma = edit("firma");
    f_town = edit("f_town");
    f_addres = edit("f_addres");
    mol1 = edit("mol1");
    obekt = edit("obekt");
    ob_town = edit("ob_town");
    ob_adres = edit("ob_adres");
    ob_phone = edit("ob_phone");
    f_tdd = edit("f_tdd");
    tdd_adres = edit("tdd_adres");
    model = edit("model");
    cru = edit("cru");
    kolonki = edit("kolonki");
    sv_nmb = edit("sv_nmb");
    sv_data = edit("sv_data");
    nmb_eka = edit("nmb_eka");
    nmb_fp = edit("nmb_fp");
    dog_nmb = edit("dog_nmb");
    data_start = edit("data_start");
    data_end = edit("data_end");
    s_name = edit("s_name");
    s_phone = edit("s_phone");
    s_town = edit("s_town");
    s_adres = edit("s_adres");
    s_tehn = edit("s_tehn");
    s_data = edit("s_data");
    s_reason = edit("s_reason");
    dog_nmb->setReadOnly(true);

    // The reported event: one group, at most one selected.
    const int optionsLeft = 7040;
    events_ = new QButtonGroup(this);
    auto option = [&](const char* name, const QString& text, int index) {
        auto* o = new QRadioButton(text, this);
        o->setObjectName(QString::fromUtf8(name));
        o->setFont(captionFont);
        o->setStyleSheet(QStringLiteral("color: white;"));
        o->setGeometry(twipsRect(optionsLeft, rowTop(14) + index * 360, 4000, 300));
        events_->addButton(o, index + 1);
        return o;
    };
    Option1 = option("Option1", QStringLiteral("издаване на свидетелство"), 0);
    Option2 = option("Option2", QStringLiteral("сключване на договор"), 1);
    Option3 = option("Option3", QStringLiteral("прекратяване на договор"), 2);
    Option1->setChecked(true);

    // The buttons along the bottom: the certificate's pair at the left.
    const int buttonsTop = 7140, size = 540;
    auto button = [&](const char* name, const QString& icon, const QString& tip, int left) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromUtf8(name));
        b->setIcon(QIcon(icon));
        b->setIconSize(twipsSize(size - 120, size - 120));
        b->setToolTip(tip);
        b->setGeometry(twipsRect(left, buttonsTop, size, size));
        return b;
    };
    auto* preview = button("Preview", QStringLiteral(":/reportrecords/icons/certificate_preview.svg"),
                           QStringLiteral("Преглед на Свидетелството за регистрация"), 240);
    auto* prints = button("Prints", QStringLiteral(":/register/icons/print.svg"),
                          QStringLiteral("Отпечатване на Свидетелство за регистрация"), 840);
    caption(QStringLiteral("Свидетелство"), twipsRect(120, buttonsTop + size + 40, 1380, 260),
            Qt::AlignCenter);
    auto* first =
        button("First", QStringLiteral(":/register/icons/first.svg"), QStringLiteral("Първа Справка"), 2400);
    auto* prev =
        button("Prev", QStringLiteral(":/register/icons/prev.svg"), QStringLiteral("Предишна Справка"), 3000);
    auto* update = button("Update", QStringLiteral(":/register/icons/save.svg"),
                          QStringLiteral("Запис на текущата Справка"), 3600);
    auto* next =
        button("Next", QStringLiteral(":/register/icons/next.svg"), QStringLiteral("Следваща Справка"), 4200);
    auto* last =
        button("Last", QStringLiteral(":/register/icons/last.svg"), QStringLiteral("Последна Справка"), 4800);
    auto* deleter = button("deleter", QStringLiteral(":/lists/icons/delete.svg"),
                           QStringLiteral("Изтриване на текущата Справка"), 5640);
    auto* exits = button("Exits", QStringLiteral(":/register/icons/exit.svg"), QStringLiteral("Изход"), 6480);

    connect(preview, &QPushButton::clicked, this, &svidLook::Preview_Click);
    connect(prints, &QPushButton::clicked, this, &svidLook::Prints_Click);
    connect(first, &QPushButton::clicked, this, &svidLook::First_Click);
    connect(prev, &QPushButton::clicked, this, &svidLook::Prev_Click);
    connect(update, &QPushButton::clicked, this, &svidLook::Update_Click);
    connect(next, &QPushButton::clicked, this, &svidLook::Next_Click);
    connect(last, &QPushButton::clicked, this, &svidLook::Last_Click);
    connect(deleter, &QPushButton::clicked, this, &svidLook::deleter_Click);
    connect(exits, &QPushButton::clicked, this, &svidLook::Exits_Click);
}

bool svidLook::Form_Load()
{
    if (!db_.open(state_.folder(), QStringLiteral("term.db")) ||
        !(records_ = db_.openTable(QStringLiteral("tdd_spr")))) {
        state_.messages().inform(db_.errorText());
        closeTable();
        return false;
    }
    // The source's contract is read once: the window keeps it while open.
    WorkingWindow* source = state_.windows().find(sourceName_);
    QObject* number = source ? source->findChild<QObject*>(QStringLiteral("Number")) : nullptr;
    if (auto* label = qobject_cast<QLabel*>(number))
        contractNumber_ = label->text().trimmed();
    else if (auto* box = qobject_cast<QLineEdit*>(number))
        contractNumber_ = box->text().trimmed();
    if (contractNumber_.isEmpty()) {
        closeTable();
        return false;
    }
    records_->findLast(contract());
    if (records_->noMatch()) {
        closeTable();
        return false;
    }
    ShowCurrentReport();
    return true;
}

Criteria svidLook::contract() const
{
    return field(QStringLiteral("nmb_dog")).equals(contractNumber_);
}

void svidLook::ShowCurrentReport()
{
    for (QLineEdit* box : findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
        box->clear();
    if (!records_)
        return;
    auto stored = [this](const char* name) { return records_->value(QString::fromLatin1(name)).toString(); };
    for (const Shown& s : kShown)
        findChild<QLineEdit*>(QString::fromLatin1(s.box))->setText(stored(s.field));

    // The last event date that is filled decides the option; with none the
    // option stays as it was.
    const struct {
        const char* field;
        QRadioButton* option;
    } events[] = {{"data_svid", Option1}, {"data_dog", Option2}, {"data_prekr", Option3}};
    for (const auto& e : events) {
        const QString date = stored(e.field);
        if (!blank(date)) {
            s_data->setText(date);
            e.option->setChecked(true);
        }
    }
    if (const QString address = stored("tx1"); !blank(address))
        tdd_adres->setText(address);
    showTextStarts();
}

void svidLook::showTextStarts()
{
    for (QLineEdit* box : findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
        box->setCursorPosition(0);
}

void svidLook::showLastOrClose()
{
    records_->findLast(contract());
    if (records_->noMatch()) {
        close();
        return;
    }
    ShowCurrentReport();
}

void svidLook::First_Click()
{
    if (!records_)
        return;
    records_->findFirst(contract());
    if (records_->noMatch()) {
        close();
        return;
    }
    ShowCurrentReport();
}

void svidLook::Last_Click()
{
    if (records_)
        showLastOrClose();
}

void svidLook::Next_Click()
{
    step(true);
}

void svidLook::Prev_Click()
{
    step(false);
}

void svidLook::step(bool forward)
{
    if (!records_)
        return;
    const bool onRecord = records_->hasCurrent();
    const Recordset::Bookmark mark = onRecord ? records_->bookmark() : 0;
    if (forward)
        records_->findNext(contract());
    else
        records_->findPrevious(contract());
    // No neighbour: back to the record shown, unless another window has
    // deleted it meanwhile.
    if (records_->noMatch() && !(onRecord && records_->setBookmark(mark))) {
        showLastOrClose();
        return;
    }
    ShowCurrentReport();
}

void svidLook::deleter_Click()
{
    if (!records_)
        return;
    if (!state_.messages().ask(QStringLiteral("Записът ще бъде изтрит. Сигурни ли сте?")))
        return;
    if (!records_->remove())
        state_.messages().inform(records_->errorText());
    showLastOrClose();
}

bool svidLook::checksPass()
{
    Messages& messages = state_.messages();
    auto stop = [&](const char* text, QWidget* focus) {
        messages.inform(QString::fromUtf8(text));
        focus->setFocus();
        return false;
    };
    const bool taxNumber = !blank(dan_nmb->text());
    const bool personalNumber = !blank(egene->text());
    if (taxNumber && personalNumber)
        return stop("Въведете само Данъчен номер или само ЕГН.", dan_nmb);
    if (!taxNumber && !personalNumber)
        return stop("Въведете Данъчен номер или ЕГН.", dan_nmb);

    struct Required {
        QLineEdit* box;
        const char* message;
    };
    const Required beforeCertificateDate[] = {
        {bulst, "Въведете Булстат."},
        {firma, "Въведете име на Фирма."},
        {f_town, "Въведете населено място на Фирмата."},
        {f_addres, "Въведете адрес на Фирмата."},
        {mol1, "Въведете Управител на Фирмата."},
        {obekt, "Въведете име на обекта."},
        {ob_town, "Въведете населено място на обекта."},
        {ob_adres, "Въведете адрес на обекта."},
        {f_tdd, "Въведете ТДД по месторегистрация на Фирмата."},
        {tdd_adres, "Въведете адрес на ТДД по месторегистрация на Фирмата."},
        {model, "Въведете модел на Фискалното Устройство."},
        {sv_nmb, "Въведете номер на свидетелството от ДАМТН."},
    };
    for (const Required& r : beforeCertificateDate)
        if (blank(r.box->text()))
            return stop(r.message, r.box);

    QString date;
    if (CheckDate(messages, sv_data->text(), date) != 0)
        return stop("Въведете дата на свидетелството от ДАМТН.", sv_data);
    sv_data->setText(date);

    // The browser's technician is typed, not picked: its own message.
    const Required afterCertificateDate[] = {
        {nmb_eka, "Въведете номер на Фискалното Устройство."},
        {nmb_fp, "Въведете номер на Фискалната памет."},
        {s_name, "Въведете име на сервизната фирма."},
        {s_town, "Въведете населено място на сервизната фирма."},
        {s_adres, "Въведете адрес на сервизната фирма."},
        {s_tehn, "Въведете сервизен техник."},
    };
    for (const Required& r : afterCertificateDate)
        if (blank(r.box->text()))
            return stop(r.message, r.box);
    return true;
}

bool svidLook::rewriteDates()
{
    Messages& messages = state_.messages();
    // An unreadable contract date is stored empty; the save goes on.
    for (QLineEdit* box : {data_start, data_end}) {
        QString date;
        CheckDate(messages, box->text(), date);
        box->setText(date);
    }
    QString date;
    if (CheckDate(messages, s_data->text(), date) != 0) {
        s_data->setText(state_.clock().shortDate().left(10));
        if (CheckDate(messages, s_data->text(), date) != 0)
            return false;
    }
    s_data->setText(date);
    return true;
}

void svidLook::Update_Click()
{
    if (!records_ || !checksPass() || !rewriteDates())
        return;
    if (!state_.messages().ask(QStringLiteral("Данните ще бъдат записани. Сигурни ли сте?")))
        return;
    QString error;
    if (!SaveCurrentReport(state_, this, *records_, &error))
        state_.messages().inform(error);
    showTextStarts();
}

void svidLook::Exits_Click()
{
    close();
}

void svidLook::Preview_Click()
{
    PreviewCertificate(state_, this);
}

void svidLook::Prints_Click()
{
    PrintCertificate(state_, this);
}

void svidLook::closeTable()
{
    records_.reset();
    db_.close();
}

void svidLook::closeEvent(QCloseEvent* event)
{
    // Closing never saves and never asks; the table and its file close first.
    closeTable();
    WorkingWindow::closeEvent(event);
}
