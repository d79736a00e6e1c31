/*
 * Builds the reports panel's controls and saves its contract-list period, exp1 and exp2.
 * SaveExpiryPeriod runs typedExpiryPeriod, which reads the two boxes as dates; then
 * storeExpiryPeriod, which writes them through storePeriods; then showExpiryPeriod, which shows
 * the stored values again. BadPeriod and periodFailed_ are raised at the start of each save and
 * cleared only once the store has gone through, and showExpiryPeriod raises BadPeriod again when a
 * box was blank or unreadable. Factura_Click opens the VAT-invoice register and closes this panel
 * when it opens.
 */
#include "reports/maint2.h"

#include "platform/ui/messages.h"

#include "common/procedures.h"
#include "platform/ui/twips.h"
#include "register/fiscorastate.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace
{

// The side of every square button on this panel: the three lists, the register, the four forms and
// the exit.
constexpr int kButton = 615;

} // namespace

maint2::maint2(FiscoraState& state) : ReportsPanel(state, QStringLiteral("maint2"), 4035, 3900)
{
    buildControls();
}

void maint2::buildControls()
{
    // Left: the contract-list period, its count and the three lists.
    groupFrame(twipsRect(60, 60, 2055, 3780));
    const struct {
        const char* name;
        const char* text;
        int left, top, width;
    } labels[] = {
        {"Label5", "Договори", 120, 180, 1935},
        {"Label1", "за периода", 120, 450, 1935},
        {"Label2", "от", 120, 840, 300},
        {"Label3", "до", 120, 1260, 300},
    };
    // The labels are children of the panel, which owns and deletes them; no pointer to them is
    // kept.
    for (const auto& l : labels) {
        auto* label = new QLabel(QString::fromUtf8(l.text), this);
        label->setObjectName(QString::fromLatin1(l.name));
        label->setFont(windowFont(QStringLiteral("Arial"), 9.75, true));
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(twipsRect(l.left, l.top, l.width, 255));
    }
    exp1 = periodBox(QStringLiteral("exp1"), twipsRect(450, 795, 1590, 345));
    exp2 = periodBox(QStringLiteral("exp2"), twipsRect(450, 1215, 1590, 345));
    expcount1 = countBox(QStringLiteral("expcount1"), twipsRect(120, 1740, 1935, 345));

    const struct {
        const char* name;
        const char* tip;
        int left;
        void (maint2::*click)();
    } lists[] = {
        {"Expired", "Показва справка за изтичащите договори през периода", 165, &maint2::Expired_Click},
        {"Expired2", "Показва справка за активните договори изтичащи през периода", 780,
         &maint2::Expired2_Click},
        {"Expired3", "Показва справка за прекратените договори изтичащи през периода", 1395,
         &maint2::Expired3_Click},
    };
    for (const auto& l : lists)
        connect(pictureButton(QString::fromLatin1(l.name), QStringLiteral(":/register/icons/chart.svg"),
                              QString::fromUtf8(l.tip), twipsRect(l.left, 2400, kButton, kButton)),
                &QPushButton::clicked, this, l.click);

    // Right: the invoice register in its own frame, then the blank forms.
    groupFrame(twipsRect(2175, 60, 1800, 855));
    connect(pictureButton(QStringLiteral("Factura"), QStringLiteral(":/register/icons/invoice.svg"),
                          QStringLiteral("Преглед на издадените до момента Фактури"),
                          twipsRect(2768, 180, kButton, kButton)),
            &QPushButton::clicked, this, &maint2::Factura_Click);

    groupFrame(twipsRect(2175, 975, 1800, 2175));
    const struct {
        const char* name;
        const char* text;
        int top;
    } headings[] = {{"Label6", "Отпечатване на", 1035}, {"Label4", "празна бланка :", 1290}};
    for (const auto& h : headings) {
        auto* label = new QLabel(QString::fromUtf8(h.text), this);
        label->setObjectName(QString::fromLatin1(h.name));
        label->setFont(windowFont(QStringLiteral("Arial"), 9, true));
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(twipsRect(2235, h.top, 1680, 255));
    }
    // Two rows of two, in the order blankFormButtons assigns the forms.
    const QRect forms[4] = {twipsRect(2370, 1665, kButton, kButton), twipsRect(3165, 1665, kButton, kButton),
                            twipsRect(2370, 2415, kButton, kButton), twipsRect(3165, 2415, kButton, kButton)};
    blankFormButtons(forms);

    exitButton(twipsRect(3360, 3225, kButton, kButton));
}

QStringList maint2::periodFields() const
{
    return {QStringLiteral("exp1"), QStringLiteral("exp2")};
}

// The check comes before any box is read, so a failed one shows no date message.
maint2::ExpiryPeriod maint2::typedExpiryPeriod()
{
    ExpiryPeriod period;
    if (!periodsWritable()) {
        period.failed = true;
        return period;
    }
    // Each box is stored under its own object name, exp1 or exp2, which periodFields and
    // showExpiryPeriod use too.
    for (QLineEdit* b : {exp1, exp2}) {
        QVariant stored; // no value
        if (!isBlankText(b->text())) {
            QString date;
            if (CheckDate(state_.messages(), b->text(), date) != 0) {
                // Nothing of this save is stored; the boxes keep what was typed.
                period.values.clear();
                return period;
            }
            stored = date;
        }
        period.values.append({b->objectName(), stored});
    }
    return period;
}

// An empty list, from an unreadable date, counts as success with nothing written, so the save goes
// on to showExpiryPeriod, which raises BadPeriod.
bool maint2::storeExpiryPeriod(const ExpiryPeriod& period)
{
    return period.values.isEmpty() || storePeriods(period.values);
}

void maint2::showExpiryPeriod(const ExpiryPeriod& period)
{
    // Shown again as stored, from the values in hand (a read after the write
    // could fail although the period was saved); a blank end (or start)
    // makes the period unusable and leaves its box as typed.
    if (!period.usable())
        BadPeriod = true;
    // Example: exp1 blank and exp2 a date are both stored, but neither box is reshown, so exp2
    // keeps what was typed.
    if (period.values.isEmpty() || isBlankValue(period.values[0].second))
        return;
    showValue(QStringLiteral("exp1"), period.values[0].second, false);
    if (!isBlankValue(period.values[1].second))
        showValue(QStringLiteral("exp2"), period.values[1].second, false);
}

void maint2::SaveExpiryPeriod()
{
    // Raised first, so each early return below leaves the save marked as failed.
    BadPeriod = true;
    periodFailed_ = true;
    if (!periodsReady())
        return;
    const ExpiryPeriod period = typedExpiryPeriod();
    if (period.failed || !storeExpiryPeriod(period))
        return;
    // sets.db was written, so only periodFailed_ stays cleared; showExpiryPeriod may raise
    // BadPeriod again.
    periodFailed_ = false;
    BadPeriod = false;
    showExpiryPeriod(period);
}

void maint2::Factura_Click()
{
    // The panel stays open when the register could not be opened.
    if (openByName(QStringLiteral("factdds_look")))
        close();
}
