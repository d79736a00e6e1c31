/*
 * Shows the firm's 24 identity texts as label-and-box rows in two columns of twelve and saves them
 * into the firm settings. Form_Load reads the stored settings together with a stamp of that row,
 * kept in shown_, fills the boxes and checks that sets.db FirmSettings has every field to be
 * written. Update_Click first asks written_ whether saving is allowed, then writes the boxes'
 * texts over the row shown. The save's callback refills the boxes with what is now stored.
 */
#include "lists/edit_firm.h"

#include "common/firmsettings.h"
#include "common/programstate.h"
#include "lists/listsprogram.h"
#include "platform/ui/messages.h"
#include "platform/ui/palette.h"
#include "platform/ui/twips.h"

#include <QLineEdit>
#include <QPushButton>

namespace
{

// member is both the FirmSettings member read and written, and the box's object name.
struct Row {
    const char* member;
    const char16_t* label;
};

// Two columns of twelve, grouped by what the texts are about.
const Row kRows[24] = {
    {"FirmName", u"Име на фирмата"},
    {"FirmNameDoc", u"Име в документите"},
    {"CertNumbers", u"Свидетелства от ДАМТН"},
    {"FirmAddress", u"Адрес на фирмата"},
    {"FirmTown", u"Град на фирмата"},
    {"ServiceAddress", u"Адрес на сервиза"},
    {"ServiceHead", u"Началник сервиз"},
    {"FirmMol", u"МОЛ на фирмата"},
    {"InvoiceIssuer", u"Съставител на фактури"},
    {"Technician1", u"Сервизен техник 1"},
    {"Technician2", u"Сервизен техник 2"},
    {"TddTown", u"Град на ТДД"},
    {"ServicePhone", u"Телефон на сервиза"},
    {"TechnicianPhone", u"Телефон на техника"},
    {"ServiceContactPhones", u"Телефони в протокола"},
    {"ContractPhones", u"Телефони в договора"},
    {"FirmTaxNo", u"Данъчен номер"},
    {"FirmBulstat", u"Булстат"},
    {"FirmBank", u"Банка"},
    {"FirmBankAccount", u"Банкова сметка"},
    {"FirmBankCode", u"Банков код"},
    {"VatBank", u"Банка за ДДС"},
    {"VatAccount", u"ДДС сметка"},
    {"VatBankCode", u"Банков код за ДДС"},
};

const int kLabelWidth = 2400;
const int kBoxWidth = 3600;
const int kColumnStep = 6180;
const int kRowStep = 420;
const int kRowHeight = 360;

} // namespace

edit_firm::edit_firm(ProgramState& state)
    : WorkingWindow(state.windows(), QStringLiteral("edit_firm")), state_(state)
{
    setWindowTitle(QStringLiteral("Данни на фирмата"));
    listsui::setUpWindow(this, ListsProgram::Fiscora, 12360, 5835);

    QPalette boxPalette = palette();
    boxPalette.setColor(QPalette::Base, kBoxColour);
    boxPalette.setColor(QPalette::Text, Qt::black);
    const QFont boxFont = windowFont(QStringLiteral("Arial"), 9.75, true);
    // Row i goes to column i / 12, row i % 12. For example, i = 13 lands at left 60 + 6180 = 6240
    // and top 60 + 420 = 480.
    for (int i = 0; i < 24; ++i) {
        const int left = 60 + (i / 12) * kColumnStep;
        const int top = 60 + (i % 12) * kRowStep;
        listsui::whiteLabel(this, QString::fromUtf16(kRows[i].label),
                            twipsRect(left, top, kLabelWidth, kRowHeight));
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(kRows[i].member));
        edit->setFont(boxFont);
        edit->setPalette(boxPalette);
        // The box starts 60 twips to the right of its label.
        edit->setGeometry(twipsRect(left + kLabelWidth + 60, top, kBoxWidth, kRowHeight));
        boxes_.append({QString::fromLatin1(kRows[i].member), edit});
    }

    QPushButton* update =
        listsui::pictureButton(this, QStringLiteral("Update"), QStringLiteral("save"),
                               QStringLiteral("Запис на данните"), twipsRect(11010, 5160, 615, 615), 38, 38);
    connect(update, &QPushButton::clicked, this, &edit_firm::Update_Click);
    QPushButton* exits =
        listsui::pictureButton(this, QStringLiteral("Exits"), QStringLiteral("exit"), QStringLiteral("Изход"),
                               twipsRect(11685, 5160, 615, 615), 38, 38);
    connect(exits, &QPushButton::clicked, this, &edit_firm::Exits_Click);
}

bool edit_firm::Form_Load()
{
    FirmSettings settings;
    QString error;
    // Loading also fills shown_, which the next save compares against the stored row.
    if (!loadFirmSettings(state_.folder(), settings, &error, &shown_)) {
        state_.messages().inform(error);
        return false;
    }
    showSettings(settings);
    // Focus goes to the first row, the firm name.
    boxes_.first().edit->setFocus();
    written_.clear();
    // The field check's answer becomes Form_Load's answer.
    return written_.check(state_.messages(), state_.folder(), QStringLiteral("sets.db"),
                          QStringLiteral("FirmSettings"), firmSettingsFields());
}

void edit_firm::Update_Click()
{
    if (!written_.allowsSave(state_.messages()))
        return;
    // Kept exactly as typed: some texts are laid out with blanks on purpose.
    FirmSettings settings;
    // Every box is written back, even one the user did not touch.
    for (const Box& box : boxes_)
        settings.setValue(box.member, box.edit->text());
    // The save goes over the row as it was shown (shown_). The callback puts into the boxes
    // whatever settings the save reports as now stored.
    saveFirmSettingsOver(state_.messages(), state_.folder(), settings, shown_,
                         [this](const FirmSettings& now) { showSettings(now); });
}

void edit_firm::showSettings(const FirmSettings& settings)
{
    for (const Box& box : boxes_) {
        box.edit->setText(settings.value(box.member));
        // Each box shows its text from the start, not from the end.
        box.edit->setCursorPosition(0);
    }
}

void edit_firm::Exits_Click()
{
    close();
}
