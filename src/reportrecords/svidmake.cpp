#include "reportrecords/svidmake.h"

#include "common/procedures.h"
#include "platform/db/database.h"
#include "platform/ui/clock.h"
#include "platform/ui/messages.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "register/fiscorastate.h"
#include "reportrecords/reportrecord.h"
#include "reportrecords/svidetelstvo.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

static void initReportRecordResources()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The buttons share the main window's pictures.
    Q_INIT_RESOURCE(register);
    Q_INIT_RESOURCE(svidmake);
}

namespace
{

const QColor kBackground(250, 168, 10);

const QString kBoxStyle = QStringLiteral("%1 { background-color: rgb(218, 233, 232); color: black; }");

// One caption and the box after it on a row of the window; twips.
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
    {14, "Причина за прекратяване :", 120, 2640, "s_reason", 2800, 3000},
};

const int kWindowWidth = 11740;
const int kWindowHeight = 7560;
const int kBoxHeight = 330;

int rowTop(int row)
{
    return 600 + (row - 1) * 420;
}

const QStringList kReasons = {QStringLiteral("1 - Кражба на ФУ"), QStringLiteral("2 - Загубване на ФУ"),
                              QStringLiteral("3 - Унищожаване на ФУ"), QStringLiteral("0 - Друга")};

bool blank(const QString& text)
{
    return text.trimmed().isEmpty();
}

} // namespace

svidMake::svidMake(FiscoraState& state, const QString& designName, const QString& sourceName)
    : WorkingWindow(state.windows(), designName), state_(state), sourceName_(sourceName),
      expired_(sourceName == QLatin1String("Expir"))
{
    initReportRecordResources();
    setWindowTitle(QStringLiteral("Попълване и записване на справка за ТДД"));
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

void svidMake::buildControls()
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

    auto* title = caption(QStringLiteral("Справка за ТДД"), twipsRect(120, 100, kWindowWidth - 240, 400),
                          Qt::AlignCenter);
    title->setObjectName(QStringLiteral("Title"));
    title->setFont(windowFont(QStringLiteral("Arial"), 12, true));

    for (const BoxPlace& p : kPlaces) {
        const QString name = QString::fromUtf8(p.box);
        const QRect r = twipsRect(p.left, rowTop(p.row), p.width, kBoxHeight);
        if (p.caption) {
            QString text = QString::fromUtf8(p.caption);
            if (expired_ && name == QLatin1String("nmb_eka"))
                text.prepend(u' ');
            caption(text, twipsRect(p.captionLeft, rowTop(p.row), p.captionWidth, kBoxHeight));
        }
        QWidget* box = nullptr;
        if (name == QLatin1String("s_tehn") || name == QLatin1String("s_reason")) {
            auto* c = new QComboBox(this);
            // The technician may be typed; the reason only chosen.
            c->setEditable(name == QLatin1String("s_tehn"));
            if (c->isEditable())
                c->setInsertPolicy(QComboBox::NoInsert);
            c->setStyleSheet(kBoxStyle.arg(QStringLiteral("QComboBox")));
            box = c;
        } else {
            auto* e = new QLineEdit(this);
            e->setStyleSheet(kBoxStyle.arg(QStringLiteral("QLineEdit")));
            box = e;
        }
        box->setObjectName(name);
        box->setFont(boxFont);
        if (auto* c = qobject_cast<QComboBox*>(box); c && c->lineEdit())
            c->lineEdit()->setFont(boxFont);
        box->setGeometry(r);
    }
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
    s_data = edit("s_data");
    s_tehn = findChild<QComboBox*>(QStringLiteral("s_tehn"));
    s_reason = findChild<QComboBox*>(QStringLiteral("s_reason"));
    dog_nmb->setReadOnly(true);

    // The reported event: one group, at most one selected.
    const int optionsLeft = 6200, optionsTop = 6300;
    events_ = new QButtonGroup(this);
    auto option = [&](const char* name, const QString& text, int index) {
        auto* o = new QRadioButton(text, this);
        o->setObjectName(QString::fromUtf8(name));
        o->setFont(captionFont);
        // White text through the palette: a style sheet would whiten the check mark too.
        QPalette white = o->palette();
        white.setColor(QPalette::WindowText, Qt::white);
        o->setPalette(white);
        o->setGeometry(twipsRect(optionsLeft, optionsTop + index * 360, 4000, 300));
        events_->addButton(o, index + 1);
        return o;
    };
    Option1 = option("Option1", QStringLiteral("издаване на свидетелство"), 0);
    Option2 = option("Option2", QStringLiteral("сключване на договор"), 1);
    Option3 = option("Option3", QStringLiteral("прекратяване на договор"), 2);

    // The buttons along the bottom, left of the event options.
    const int buttonsTop = 6420, size = 540;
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
    auto* checker = button("checker", QStringLiteral(":/register/icons/book.svg"),
                           QStringLiteral("Преглед на предишни справки за текущия Договор"), 2400);
    auto* update = button("Update", QStringLiteral(":/register/icons/save.svg"),
                          QStringLiteral("Запис на Справка за ТДД"), 3200);
    auto* exits = button("Exits", QStringLiteral(":/register/icons/exit.svg"), QStringLiteral("Изход"), 4000);

    connect(preview, &QPushButton::clicked, this, &svidMake::Preview_Click);
    connect(prints, &QPushButton::clicked, this, &svidMake::Prints_Click);
    connect(checker, &QPushButton::clicked, this, &svidMake::checker_Click);
    connect(update, &QPushButton::clicked, this, &svidMake::Update_Click);
    connect(exits, &QPushButton::clicked, this, &svidMake::Exits_Click);
}

bool svidMake::Form_Load()
{
    RecordAdded = 0;
    for (QLineEdit* box : findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
        box->clear();
    fillFromSource();
    return true;
}

QString svidMake::sourceText(const QString& name) const
{
    WorkingWindow* source = state_.windows().find(sourceName_);
    QObject* control = source ? source->findChild<QObject*>(name) : nullptr;
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text();
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->currentText();
    return {};
}

bool svidMake::sourceChecked(const QString& name) const
{
    WorkingWindow* source = state_.windows().find(sourceName_);
    auto* box = source ? source->findChild<QCheckBox*>(name) : nullptr;
    return box && box->isChecked();
}

void svidMake::fillFromSource()
{
    Messages& messages = state_.messages();
    dog_nmb->setText(sourceText(QStringLiteral("Number")));
    data_start->setText(sourceText(QStringLiteral("data")));
    data_end->setText(sourceText(QStringLiteral("end_data")));
    obekt->setText(sourceText(QStringLiteral("Ime_Obekt")));
    firma->setText(sourceText(QStringLiteral("Ime_Firma")));

    // A number longer than a tax number is a personal number (ЕГН).
    const QString taxNumber = sourceText(QStringLiteral("Dan_Number")).trimmed();
    if (taxNumber.size() > 10)
        egene->setText(taxNumber.right(10));
    else
        dan_nmb->setText(taxNumber);
    bulst->setText(sourceText(QStringLiteral("bulst")).trimmed().right(9));

    // The model's approval certificate from the models list, the name taken
    // as a value, so a quote in it is just a character.
    const QString modelName = sourceText(QStringLiteral("model"));
    model->setText(modelName);
    {
        Database db;
        std::unique_ptr<Recordset> models;
        if (db.open(state_.folder(), QStringLiteral("list.db")))
            models = db.openTable(QStringLiteral("models"));
        if (!models) {
            messages.inform(db.errorText());
        } else {
            models->findFirst(field(QStringLiteral("model")).equals(modelName));
            if (!models->noMatch()) {
                sv_nmb->setText(models->value(QStringLiteral("svid_nmb")).toString().trimmed());
                sv_data->setText(models->value(QStringLiteral("svid_data")).toString().trimmed());
            }
        }
    }

    nmb_eka->setText(sourceText(QStringLiteral("Number_EKA")));
    nmb_fp->setText(sourceText(QStringLiteral("Number_FP")));

    auto split = [](const QString& address, QLineEdit* townBox, QLineEdit* streetBox) {
        QString street = address;
        QString town;
        SplitAtComma(street, town);
        townBox->setText(town);
        streetBox->setText(street);
    };
    split(sourceText(QStringLiteral("Adres_Firma")), f_town, f_addres);
    mol1->setText(sourceText(QStringLiteral("mol")));
    split(sourceText(QStringLiteral("Adres_Obekt")), ob_town, ob_adres);
    if (sourceChecked(QStringLiteral("phyn")))
        ob_phone->setText(sourceText(QStringLiteral("phone")));

    const QString directorate = sourceText(QStringLiteral("Dan_sl"));
    f_tdd->setText(directorate);
    QString address;
    QString error;
    if (!TddAddressOf(state_.folder(), directorate, address, &error))
        messages.inform(error);
    tdd_adres->setText(address);

    s_name->setText(state_.firm.FirmNameDoc);
    s_phone->setText(state_.firm.ServicePhone);
    split(state_.firm.ServiceAddress, s_town, s_adres);

    // An empty technician list leaves an empty pick list with an empty text.
    s_tehn->clear();
    s_tehn->setEditText(state_.TechnicianNames.value(0));
    s_tehn->addItems(state_.TechnicianNames.mid(0, state_.TechnicianCount));

    s_reason->clear();
    s_reason->addItems(kReasons);
    s_reason->setCurrentIndex(expired_ ? kReasons.size() - 1 : -1);

    s_data->setText(state_.clock().shortDate());
    (expired_ ? Option3 : Option1)->setChecked(true);
}

bool svidMake::checksPass()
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

    const Required afterCertificateDate[] = {
        {nmb_eka, "Въведете номер на Фискалното Устройство."},
        {nmb_fp, "Въведете номер на Фискалната памет."},
        {s_name, "Въведете име на сервизната фирма."},
        {s_town, "Въведете населено място на сервизната фирма."},
        {s_adres, "Въведете адрес на сервизната фирма."},
    };
    for (const Required& r : afterCertificateDate)
        if (blank(r.box->text()))
            return stop(r.message, r.box);
    if (blank(s_tehn->currentText()))
        return stop("Изберете сервизен техник.", s_tehn);
    return true;
}

bool svidMake::rewriteDates()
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

void svidMake::Update_Click()
{
    if (!checksPass() || !rewriteDates())
        return;
    if (!state_.messages().ask(QStringLiteral("Данните ще бъдат записани. Сигурни ли сте?")))
        return;
    QString error;
    if (!SaveReportRecord(state_, this, RecordAdded, &error))
        state_.messages().inform(error);
}

void svidMake::checker_Click()
{
    Database db;
    std::unique_ptr<Recordset> records;
    if (db.open(state_.folder(), QStringLiteral("term.db")))
        records = db.openTable(QStringLiteral("tdd_spr"));
    if (!records) {
        state_.messages().inform(db.errorText());
        return;
    }
    if (records->recordCount() == 0)
        return;
    // The contract the source window shows now, not the one this window was filled from.
    const QString number = sourceText(QStringLiteral("Number")).trimmed();
    if (number.isEmpty())
        return;
    records->findFirst(field(QStringLiteral("nmb_dog")).equals(number));
    const bool found = !records->noMatch();
    records.reset();
    db.close();
    if (!found)
        return;
    // The browser may refuse to open (its record was deleted meanwhile): then stay.
    if (state_.windows().openOrRaise(expired_ ? QStringLiteral("svidLook2") : QStringLiteral("svidLook")))
        close();
}

void svidMake::Exits_Click()
{
    close();
}

void svidMake::Preview_Click()
{
    PreviewCertificate(state_, this);
}

void svidMake::Prints_Click()
{
    PrintCertificate(state_, this);
}
