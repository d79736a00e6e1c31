#include "register/spr_firm.h"

#include "common/dbfailure.h"
#include "common/procedures.h"
#include "lists/listsprogram.h"
#include "platform/db/criteria.h"
#include "platform/ui/clock.h"
#include "platform/ui/messages.h"
#include "platform/ui/palette.h"
#include "platform/ui/reading.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "platform/ui/windowsetup.h"
#include "register/fiscorastate.h"
#include "register/servise.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace
{

const int kRows = 12;

struct ColumnDesign {
    const char* name;
    const char16_t* title;
    int left, width;
    double points;
    bool wrap;
};

const ColumnDesign kColumns[] = {
    {"dog_n", u"Номер", 0, 855, 14.25, false},
    {"end_data", u"Важи до", 840, 1995, 14.25, false},
    {"ime1", u"Име на обекта", 2820, 2115, 9.75, true},
    {"barkod1", u"Адрес на обекта", 4920, 3135, 9.75, true},
    {"Model", u"Тип на апарата", 8040, 2595, 9.75, true},
    {"GarSr1", u"Номер на КА", 10620, 1395, 9.75, true},
};

const char* const kFields[] = {"Number", "End_Data", "Ime_Obekt", "Adres_Obekt", "Model", "Number_EKA"};

// A row cell: its border is drawn in the palette's Shadow colour, black, so it
// stays black whatever colour its text takes (a plain frame would be drawn in
// the text colour).
class Cell : public QLabel
{
public:
    explicit Cell(QWidget* parent) : QLabel(parent)
    {
        setContentsMargins(1, 1, 1, 1);
        QPalette pal = palette();
        pal.setColor(QPalette::Shadow, Qt::black);
        setPalette(pal);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QLabel::paintEvent(event);
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Shadow));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

void setTextColour(QLabel* label, const QColor& colour)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}

} // namespace

QColor spr_firm::redText()
{
    return QColor::fromRgb(459262 & 0xFF, (459262 >> 8) & 0xFF, (459262 >> 16) & 0xFF); // 254, 1, 7
}

QColor spr_firm::greenText()
{
    return QColor::fromRgb(65280 & 0xFF, (65280 >> 8) & 0xFF, (65280 >> 16) & 0xFF); // 0, 255, 0
}

spr_firm::spr_firm(FiscoraState& state)
    : WorkingWindow(state.windows(), QStringLiteral("spr_firm")), state_(state)
{
    setUpFixedWindow(this, QString(), 12000, 7575, kFiscoraWindow);

    const QColor paleYellow(255, 255, 157);
    for (int c = 0; c < ColumnCount; ++c) {
        const ColumnDesign& d = kColumns[c];
        for (int i = 0; i <= kRows; ++i) {
            QLabel* cell = i == 0 ? new QLabel(this) : new Cell(this);
            cell->setObjectName(QStringLiteral("%1(%2)").arg(QLatin1String(d.name)).arg(i));
            cell->setAlignment(Qt::AlignCenter);
            if (i == 0) {
                cell->setText(QString::fromUtf16(d.title));
                cell->setFont(windowFont(QStringLiteral("Arial"), 9, true));
                setTextColour(cell, Qt::white);
                cell->setGeometry(twipsRect(d.left, 0, d.width, 375));
            } else {
                cell->setFont(windowFont(QStringLiteral("Arial"), d.points, true));
                cell->setWordWrap(d.wrap);
                QPalette cellPalette = cell->palette();
                cellPalette.setColor(QPalette::Window, paleYellow);
                cellPalette.setColor(QPalette::WindowText, Qt::black);
                cell->setPalette(cellPalette);
                cell->setAutoFillBackground(true);
                cell->setGeometry(twipsRect(d.left, 360 + 540 * (i - 1), d.width, 555));
            }
            cell->installEventFilter(this);
            cells_[c].append(cell);
        }
    }

    struct ButtonDesign {
        const char* name;
        const char* icon;
        void (spr_firm::*handler)();
    };
    const ButtonDesign buttons[] = {
        {"First", "first", &spr_firm::First_Click}, {"Prev", "prev", &spr_firm::Prev_Click},
        {"Next", "next", &spr_firm::Next_Click},    {"Last", "last", &spr_firm::Last_Click},
        {"Exits", "exit", &spr_firm::Exits_Click},
    };
    int left = 8880;
    for (const ButtonDesign& b : buttons) {
        QPushButton* button =
            listsui::pictureButton(this, QString::fromLatin1(b.name), QString::fromLatin1(b.icon), QString(),
                                   twipsRect(left, 6900, 615, 615), 38, 38);
        connect(button, &QPushButton::clicked, this, b.handler);
        left += 615;
    }
}

spr_firm::~spr_firm() = default;

bool spr_firm::openView()
{
    if (!state_.MainDatabase.isOpen())
        return false;
    std::unique_ptr<Recordset> view = state_.MainDatabase.openTable(QStringLiteral("Kasi_all"));
    if (!view)
        return false;
    view_ = std::move(view);
    return true;
}

bool spr_firm::Form_Load()
{
    if (!openView()) {
        state_.messages().inform(state_.MainDatabase.isOpen()
                                     ? state_.MainDatabase.errorText()
                                     : QStringLiteral("Файлът base_kasi.db с договорите не е отворен."));
        return false;
    }
    buildList();
    return true;
}

void spr_firm::Form_Activate()
{
    if (state_.ClientTaxNumber.trimmed() != ListedTaxNumber.trimmed())
        buildList();
    else
        ShowFirmPage();
}

void spr_firm::buildList()
{
    // A fresh view also sees the contracts added since the window opened; a
    // view that cannot be opened again leaves the earlier one in use.
    openView();

    const QString t = state_.ClientTaxNumber.trimmed();
    if (t.isEmpty()) {
        forgetList();
        return;
    }

    // The list and its first page are read before anything changes: when
    // they cannot be, the window keeps what it shows and tries again at its
    // next activation.
    const Criteria criteria = field(QStringLiteral("Dan_Number")).like(Pattern::contains(t));
    QVector<int> numbers;
    bool read = view_->moveFirst() && view_->findFirst(criteria);
    while (read && !view_->eof() && !view_->noMatch()) {
        numbers.append(view_->value(QStringLiteral("Number")).toInt());
        read = view_->findNext(criteria);
    }
    if (!read || !view_->readsOk()) {
        showFailure(state_.messages(), *view_);
        return;
    }
    if (numbers.isEmpty()) {
        forgetList();
        return;
    }
    QVector<PageRow> page;
    if (!readPage(numbers, 1, page))
        return;

    ClientContractNumbers = numbers;
    ClientContractCount = int(numbers.size());
    FirmListActive = true;
    setWindowTitle(QStringLiteral("Договори общо : %1").arg(ClientContractCount));
    FirmPageStart = 1;
    ListedTaxNumber = t;
    drawPage(page);
}

void spr_firm::forgetList()
{
    // No list for this client: the rows of an earlier client are not left on
    // screen as if they were this one's, and the earlier client is rebuilt
    // when asked for again.
    ClientContractNumbers.clear();
    ClientContractCount = 0;
    FirmPageStart = 0;
    FirmListActive = false;
    ListedTaxNumber.clear();
    setWindowTitle(QString());
    emptyRows();
}

void spr_firm::emptyRows()
{
    for (int c = 0; c < ColumnCount; ++c) {
        for (int i = 1; i <= kRows; ++i) {
            cells_[c][i]->clear();
            if (c >= ime1)
                setTextColour(cells_[c][i], Qt::black);
        }
    }
}

bool spr_firm::readPage(const QVector<int>& numbers, int start, QVector<PageRow>& page)
{
    page.clear();
    static const QStringList fields = {QStringLiteral("Number"),      QStringLiteral("End_Data"),
                                       QStringLiteral("Ime_Obekt"),   QStringLiteral("Adres_Obekt"),
                                       QStringLiteral("Model"),       QStringLiteral("Number_EKA"),
                                       QStringLiteral("yn2")};
    for (int k = start; k < start + kRows && k <= numbers.size(); ++k) {
        PageRow row;
        if (!view_->findFirst(field(QStringLiteral("Number")).equals(numbers[k - 1])))
            return showFailure(state_.messages(), *view_);
        // A contract gone since the list was built leaves its row empty.
        row.present = !view_->noMatch();
        if (row.present && !row.values.read(*view_, fields))
            return showFailure(state_.messages(), *view_);
        page.append(row);
    }
    return true;
}

void spr_firm::drawPage(const QVector<PageRow>& page)
{
    emptyRows();
    const QDate today = state_.clock().today();
    for (int r = 1; r <= page.size(); ++r) {
        const PageRow& row = page[r - 1];
        if (!row.present)
            continue;
        const bool terminated = row.values.value(QStringLiteral("yn2")).toInt() != 0;
        setTextColour(cells_[dog_n][r], terminated ? redText() : greenText());
        cells_[dog_n][r]->setText(QString::number(row.values.value(QStringLiteral("Number")).toLongLong()));

        const QString end = row.values.text(QStringLiteral("End_Data"));
        if (!isBlankText(end)) {
            QString shown;
            if (CheckDate(state_.messages(), end, shown) == 0) {
                const QDate until = reading::readDate(shown);
                setTextColour(cells_[end_data][r], until < today ? redText() : greenText());
                cells_[end_data][r]->setText(shown);
            }
        }

        for (int c = ime1; c < ColumnCount; ++c) {
            const QString value = row.values.text(QLatin1String(kFields[c]));
            if (!isBlankText(value))
                cells_[c][r]->setText(value);
        }
    }
}

bool spr_firm::showPageFrom(int start)
{
    if (!FirmListActive || !view_)
        return false;
    // Every row is read before a cell or the page's start changes: a page
    // that cannot be read leaves the one shown.
    QVector<PageRow> page;
    if (!readPage(ClientContractNumbers, start, page))
        return false;
    FirmPageStart = start;
    drawPage(page);
    return true;
}

void spr_firm::ShowFirmPage()
{
    showPageFrom(FirmPageStart);
}

void spr_firm::First_Click()
{
    if (canMove())
        showPageFrom(1);
}

void spr_firm::Prev_Click()
{
    if (canMove())
        showPageFrom(std::max(1, FirmPageStart - 1));
}

void spr_firm::Next_Click()
{
    if (canMove())
        showPageFrom(FirmPageStart + kRows - 1 < ClientContractCount ? FirmPageStart + 1 : FirmPageStart);
}

void spr_firm::Last_Click()
{
    if (canMove())
        showPageFrom(std::max(1, ClientContractCount - (kRows - 1)));
}

void spr_firm::Exits_Click()
{
    close();
}

bool spr_firm::eventFilter(QObject* watched, QEvent* event)
{
    // A click: the button released over the cell it was pressed on.
    const auto* mouse =
        event->type() == QEvent::MouseButtonRelease ? static_cast<QMouseEvent*>(event) : nullptr;
    auto* cell = qobject_cast<QLabel*>(watched);
    if (mouse && cell && mouse->button() == Qt::LeftButton &&
        cell->rect().contains(mouse->position().toPoint())) {
        for (int c = 0; c < ColumnCount; ++c) {
            const qsizetype index = cells_[c].indexOf(cell);
            if (index >= 0) {
                Row_Click(int(index));
                return true;
            }
        }
    }
    return WorkingWindow::eventFilter(watched, event);
}

void spr_firm::Row_Click(int index)
{
    if (!FirmListActive || index < 1)
        return;
    const int k = index - 1 + FirmPageStart;
    if (k < 1 || k > ClientContractCount)
        return;
    auto* servise = state_.windows().findAs<Servise>(QStringLiteral("Servise"));
    // A contract that cannot be read, or is gone since the list was built,
    // leaves the main window on the one it shows, after the message.
    if (!servise || !servise->ShowContractNumbered(ClientContractNumbers[k - 1]))
        return;
    // Brought forward through the registry, as the window manager may
    // refuse. Its activation does not read the contract again: a failure of
    // that second read would be told after the click went through.
    servise->setRedrawOnActivation(false);
    state_.windows().bringForward(servise);
    servise->setRedrawOnActivation(true);
}
