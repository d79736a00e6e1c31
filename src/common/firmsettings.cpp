#include "common/firmsettings.h"

#include "platform/db/database.h"

#include <array>

namespace
{

struct Member {
    const char* name;
    QString FirmSettings::*slot;
    const char16_t* label;
};

// In declaration order; the stored columns carry the same names.
const std::array<Member, 24> kMembers = {{
    {"FirmName", &FirmSettings::FirmName, u"\"СЕРВИЗНА ФИРМА\""},
    {"CertNumbers", &FirmSettings::CertNumbers, u" Номера на свидетелства от ДАМТН"},
    {"InvoiceIssuer", &FirmSettings::InvoiceIssuer, u"ИМЕ НА МОЛ"},
    {"Technician1", &FirmSettings::Technician1, u"Име на сервизен техник"},
    {"Technician2", &FirmSettings::Technician2, u"Име на сервизен техник"},
    {"ServicePhone", &FirmSettings::ServicePhone, u"Телефон на сервиза"},
    {"TechnicianPhone", &FirmSettings::TechnicianPhone, u"Телефон на сервиза"},
    {"ServiceContactPhones", &FirmSettings::ServiceContactPhones, u"Телефон на сервиза"},
    {"ContractPhones", &FirmSettings::ContractPhones, u"Телефон на сервиза"},
    {"FirmAddress", &FirmSettings::FirmAddress, u"Град, Адрес на фирмата"},
    {"ServiceAddress", &FirmSettings::ServiceAddress, u"Адрес на сервиза"},
    {"FirmTown", &FirmSettings::FirmTown, u"Град"},
    {"ServiceHead", &FirmSettings::ServiceHead, u"Началник сервиз"},
    {"FirmTaxNo", &FirmSettings::FirmTaxNo, u"Дан.№ на Фирмата"},
    {"FirmBulstat", &FirmSettings::FirmBulstat, u"Булстат на Фирмата"},
    {"FirmMol", &FirmSettings::FirmMol, u"ИМЕ НА МОЛ"},
    {"FirmBankCode", &FirmSettings::FirmBankCode, u"Банков код"},
    {"FirmNameDoc", &FirmSettings::FirmNameDoc, u"\"СЕРВИЗНА ФИРМА\""},
    {"FirmBank", &FirmSettings::FirmBank, u"Банка"},
    {"FirmBankAccount", &FirmSettings::FirmBankAccount, u"Банкова сметка"},
    {"TddTown", &FirmSettings::TddTown, u"Град"},
    {"VatBank", &FirmSettings::VatBank, u"Банка"},
    {"VatAccount", &FirmSettings::VatAccount, u"ДДС сметка                    "},
    {"VatBankCode", &FirmSettings::VatBankCode, u"Банков код"},
}};

const Member* findMember(const QString& name)
{
    for (const Member& m : kMembers)
        if (name.compare(QLatin1String(m.name), Qt::CaseInsensitive) == 0)
            return &m;
    return nullptr;
}

const QString kFile = QStringLiteral("sets.db");
const QString kTable = QStringLiteral("FirmSettings");

bool fail(const QString& text, QString* error)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

FirmSettings::FirmSettings()
{
    for (const Member& m : kMembers)
        this->*m.slot = QString::fromUtf16(m.label);
}

QStringList FirmSettings::memberNames()
{
    QStringList names;
    for (const Member& m : kMembers)
        names << QLatin1String(m.name);
    return names;
}

QString FirmSettings::labelText(const QString& member)
{
    const Member* m = findMember(member);
    return m ? QString::fromUtf16(m->label) : QString();
}

QString FirmSettings::value(const QString& member) const
{
    const Member* m = findMember(member);
    return m ? this->*m->slot : QString();
}

void FirmSettings::setValue(const QString& member, const QString& value)
{
    if (const Member* m = findMember(member))
        this->*m->slot = value;
}

bool loadFirmSettings(const QString& folder, FirmSettings& settings, QString* error)
{
    settings = FirmSettings();
    const auto table = Database::openTable(folder, kFile, kTable, error);
    if (!table)
        return false;
    if (!table->moveFirst())
        return fail(table->errorText(), error);
    const ReadResult<bool> here = table->hasCurrent();
    if (here.failed())
        return fail(table->errorText(), error);
    if (!here.value())
        return true;
    // An empty text is what the firm typed and is kept; only a column
    // without a value falls back to the label.
    FirmSettings read;
    for (const Member& m : kMembers) {
        const QString column = QLatin1String(m.name);
        if (!table->hasField(column))
            continue;
        const QVariant stored = table->value(column);
        if (!stored.isNull())
            read.*m.slot = stored.toString();
    }
    if (!table->readsOk())
        return fail(table->errorText(), error);
    settings = read;
    return true;
}

QStringList firmSettingsFields()
{
    QStringList names;
    for (const Member& m : kMembers)
        names << QLatin1String(m.name);
    return names;
}

bool saveFirmSettings(const QString& folder, const FirmSettings& settings, QString* error)
{
    const auto table = Database::openTable(folder, kFile, kTable, error);
    if (!table)
        return false;
    if (!table->moveFirst())
        return fail(table->errorText(), error);
    const ReadResult<bool> here = table->hasCurrent();
    if (here.failed() || (here.value() && !table->edit()))
        return fail(table->errorText(), error);
    if (!here.value())
        table->addNew();
    for (const Member& m : kMembers) {
        // A null QString would reach the file as no value, which reads back as
        // the label: store an empty text as an empty text.
        const QString text = settings.*m.slot;
        const QVariant stored = text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
        if (!table->setValue(QLatin1String(m.name), stored)) {
            table->cancelUpdate();
            return fail(
                QStringLiteral("Настройките на фирмата не могат да бъдат записани в %1: липсва поле %2.")
                    .arg(kFile, QLatin1String(m.name)),
                error);
        }
    }
    if (!table->update())
        return fail(table->errorText(), error);
    return true;
}
