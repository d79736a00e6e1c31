// Adding, copying, saving, searching and moving through the contracts.
#include "register/servise.h"

#include "common/dbfailure.h"
#include "common/procedures.h"
#include "platform/db/criteria.h"
#include "platform/db/recordset.h"
#include "platform/ui/clock.h"
#include "platform/ui/messages.h"
#include "register/fiscorastate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace
{

const QString kBlank = QStringLiteral(" ");

QVariant yesNo(bool on)
{
    return on ? 1 : 0;
}

// Contracts that hold the text in any of these fields, the number as its
// decimal text.
Criteria textSearch(const QString& text)
{
    static const char* const fields[] = {"Number",    "Number_EKA",  "Number_FP", "Dan_Number",
                                         "Ime_Firma", "Adres_Firma", "Ime_Obekt", "Adres_Obekt",
                                         "Model",     "bulst",       "Phone",     "Mol"};
    const Pattern pattern = Pattern::contains(text);
    Criteria criteria = field(QString::fromLatin1(fields[0])).like(pattern);
    for (size_t i = 1; i < std::size(fields); ++i)
        criteria = criteria || field(QString::fromLatin1(fields[i])).like(pattern);
    return criteria;
}

} // namespace

void Servise::connectEditing()
{
    const std::pair<const char*, void (Servise::*)()> handlers[] = {
        {"AddNew", &Servise::AddNew_Click},
        {"Duplicate", &Servise::Duplicate_Click},
        {"Update", &Servise::Update_Click},
        {"FindNext", &Servise::FindNext_Click},
        {"FindPrevious", &Servise::FindPrevious_Click},
        {"Search_dog", &Servise::Search_dog_Click},
        {"First", &Servise::First_Click},
        {"Prev", &Servise::Prev_Click},
        {"Next", &Servise::Next_Click},
        {"Last", &Servise::Last_Click},
    };
    for (const auto& [name, handler] : handlers)
        if (auto* button = findChild<QPushButton*>(QString::fromLatin1(name)))
            connect(button, &QPushButton::clicked, this, handler);
}

Recordset* Servise::withContract()
{
    Recordset* rs = state_.MainRecordset.get();
    if (!rs || rs->position().bof || rs->position().eof)
        return nullptr; // no contract in the table
    const ReadResult<bool> here = rs->hasCurrent();
    if (here.failed()) {
        showFailure(state_.messages(), *rs);
        return nullptr;
    }
    if (!here.value()) {
        state_.messages().inform(goneText(*rs));
        return nullptr;
    }
    return rs;
}

void Servise::AddNew_Click()
{
    Recordset* rs = state_.MainRecordset.get();
    if (!rs || !canSave())
        return;

    // The blank contract is stored at once, together with the read that
    // shows it: when it cannot be shown, it is not stored. Its dates stay
    // without a value until a save.
    Transaction t(*rs);
    if (!t.begun()) {
        state_.messages().inform(t.errorText());
        return;
    }
    rs->addNew();
    for (const char* name : {"Phone", "Variantt", "Model", "Number_EKA", "Number_FP", "Dan_Sl", "Dan_Number",
                             "Ime_Firma", "Adres_Firma", "Ime_Obekt", "Adres_Obekt", "mol", "bulst", "tx1"})
        rs->setValue(QString::fromLatin1(name), kBlank);
    for (const char* name : {"phyn", "yn1", "yn2"})
        rs->setValue(QString::fromLatin1(name), yesNo(false));
    if (!rs->update()) {
        const QString error = rs->errorText();
        rs->cancelUpdate();
        tellAfterRollback(state_.messages(), t, error);
        return;
    }
    if (!commitAndShow(t, *rs, [](Recordset& r) { return r.moveLast(); }))
        return;
    QString today = kBlank;
    FormatDocDate(state_.messages(), state_.clock().shortDate(), today);
    data->setText(today);
}

void Servise::Duplicate_Click()
{
    Recordset* rs = withContract();
    if (!rs || !canSave())
        return;
    Messages& messages = state_.messages();

    // The copy is made of what the window shows, saved or not; its dates go
    // through the save's date rule (an unreadable one told before the file
    // is taken), so it never holds an unreadable date. It is neither
    // notified nor terminated: yn1, yn2 and tx1 are not written.
    const bool withEnd = !isBlankText(end_data->text());
    const QVariant endDate = withEnd ? storedDate(end_data->text()) : QVariant();
    const bool withFiscal = !isBlankText(Data_Fisk->text());
    const QVariant fiscalDate = withFiscal ? storedDate(Data_Fisk->text()) : QVariant();

    // Stored together with the read that shows the copy, or not at all.
    Transaction t(*rs);
    if (!t.begun()) {
        messages.inform(t.errorText());
        return;
    }
    rs->addNew();
    rs->setValue(QStringLiteral("Data"), state_.clock().shortDate());
    rs->setValue(QStringLiteral("Phone"), phone->text());
    if (withEnd)
        rs->setValue(QStringLiteral("End_Data"), endDate);
    rs->setValue(QStringLiteral("Variantt"), Variantt->currentText());
    rs->setValue(QStringLiteral("Model"), model->currentText());
    rs->setValue(QStringLiteral("Number_EKA"), Number_EKA->text());
    rs->setValue(QStringLiteral("Number_FP"), Number_FP->text());
    rs->setValue(QStringLiteral("Dan_Sl"), Dan_sl->currentText());
    if (!isBlankText(Dan_Number->text()))
        rs->setValue(QStringLiteral("Dan_Number"), Dan_Number->text());
    if (withFiscal)
        rs->setValue(QStringLiteral("Data_Fisk"), fiscalDate);
    rs->setValue(QStringLiteral("Ime_Firma"), Ime_Firma->text());
    rs->setValue(QStringLiteral("Adres_Firma"), Adres_Firma->text());
    rs->setValue(QStringLiteral("Ime_Obekt"), Ime_Obekt->text());
    rs->setValue(QStringLiteral("Adres_Obekt"), Adres_Obekt->text());
    rs->setValue(QStringLiteral("mol"), mol->text());
    rs->setValue(QStringLiteral("bulst"), bulst->text());
    rs->setValue(QStringLiteral("phyn"), yesNo(phyn->isChecked()));
    if (!rs->update()) {
        // Nothing was added; the window keeps what the user typed.
        const QString error = rs->errorText();
        rs->cancelUpdate();
        tellAfterRollback(messages, t, error);
        return;
    }
    commitAndShow(t, *rs, [](Recordset& r) { return r.moveLast(); });
}

void Servise::Update_Click()
{
    if (Recordset* rs = state_.MainRecordset.get(); rs && !rs->position().bof && !rs->position().eof)
        saveContract(*rs);
}

void Servise::stepBy(const std::function<bool(Recordset&)>& move)
{
    // Nothing happens without a contract. Where the set stands is known
    // without a read: the step reads only where it goes.
    Recordset* rs = state_.MainRecordset.get();
    if (!rs || rs->position().bof || rs->position().eof)
        return;
    stepContract(*rs, move);
}

// A find that finds nothing stays on the contract it started from; the
// contract is then read again.
void Servise::findText(bool forward)
{
    // A search starts from the contract shown, which must still be there.
    const QString text = Find->text().trimmed();
    if (text.isEmpty() || !withContract())
        return;
    const Criteria criteria = textSearch(text);
    stepBy([&](Recordset& rs) { return forward ? rs.findNext(criteria) : rs.findPrevious(criteria); });
}

void Servise::FindNext_Click()
{
    findText(true);
}

void Servise::FindPrevious_Click()
{
    findText(false);
}

void Servise::Search_dog_Click()
{
    const QString text = Search_dg->text().trimmed();
    if (text.isEmpty() || !withContract())
        return;
    // A text that is not a whole number is no contract number: nothing is
    // found, and the contract shown is read again.
    bool whole = false;
    const qlonglong number = text.toLongLong(&whole);
    stepBy([&](Recordset& rs) { return !whole || rs.findFirst(field(QStringLiteral("Number")).equals(number)); });
}

void Servise::First_Click()
{
    stepBy([](Recordset& rs) { return rs.moveFirst(); });
}

void Servise::Prev_Click()
{
    stepBy([](Recordset& rs) { return rs.movePrevious() && (!rs.bof() || rs.moveFirst()); });
}

void Servise::Next_Click()
{
    stepBy([](Recordset& rs) { return rs.moveNext() && (!rs.eof() || rs.moveLast()); });
}

void Servise::Last_Click()
{
    stepBy([](Recordset& rs) { return rs.moveLast(); });
}
