/*
 * Keeps the firm's settings as one row of the FirmSettings table in sets.db, mapping each member
 * of FirmSettings to a column of the same name through the kMembers table of member pointers.
 * Every member starts as its label text, and a read replaces only the members whose column holds a
 * value. loadFirmSettings reads the first row and, when asked, its stamp. saveFirmSettings edits
 * that row or adds one. saveFirmSettingsOver writes over the row a window showed, handing the
 * write and a reread to saveOverShownOrAdded.
 */
#include "common/firmsettings.h"

#include "common/recordstep.h"
#include "platform/db/database.h"
#include "platform/ui/messages.h"

#include <array>

namespace
{

// One entry per stored member: the column name, the member pointer it is read into and written
// from, and the label used as its default.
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

// Case-insensitive linear search, so "firmname" finds FirmName; an unknown name yields null, and
// the callers then answer an empty QString or set nothing.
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

// A member never read, or whose column holds no value, therefore shows its label text.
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

namespace
{

// The current row's members; a column without a value keeps the label.
bool readRow(const Recordset& table, FirmSettings& settings)
{
    // An empty text is what the firm typed and is kept; only a column
    // without a value falls back to the label.
    FirmSettings read;
    for (const Member& m : kMembers) {
        const QString column = QLatin1String(m.name);
        // A column the file lacks is skipped, and its member keeps the label.
        if (!table.hasField(column))
            continue;
        const QVariant stored = table.value(column);
        if (!stored.isNull())
            read.*m.slot = stored.toString();
    }
    // Values go into a fresh copy, so `settings` is left untouched when readsOk() reports a
    // failure after the loop.
    if (!table.readsOk())
        return false;
    settings = read;
    return true;
}

// Fills the row being added or edited with every member and stores it.
bool writeRow(Recordset& table, const FirmSettings& settings, QString* error)
{
    for (const Member& m : kMembers) {
        // A null QString would reach the file as no value, which reads back as
        // the label: store an empty text as an empty text.
        const QString text = settings.*m.slot;
        const QVariant stored = text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
        if (!table.setValue(QLatin1String(m.name), stored)) {
            // Drops the half-filled added or edited row, so the recordset is not left in the
            // middle of an update.
            table.cancelUpdate();
            return fail(
                QStringLiteral("Настройките на фирмата не могат да бъдат записани в %1: липсва поле %2.")
                    .arg(kFile, QLatin1String(m.name)),
                error);
        }
    }
    if (!table.update())
        return fail(table.errorText(), error);
    return true;
}

// The settings table standing on its first row; `here` says whether it has
// one. Null with `error` set when the table cannot be opened or read.
std::unique_ptr<Recordset> openOnFirstRow(const QString& folder, bool* here, QString* error)
{
    auto table = Database::openTable(folder, kFile, kTable, error);
    if (!table)
        return nullptr;
    // A failed moveFirst gives a failed read; otherwise hasCurrent answers whether a first row
    // exists, false for an empty table.
    const ReadResult<bool> first = table->moveFirst() ? table->hasCurrent() : ReadResult<bool>::failure();
    if (first.failed()) {
        fail(table->errorText(), error);
        return nullptr;
    }
    *here = first.value();
    return table;
}

} // namespace

bool loadFirmSettings(const QString& folder, FirmSettings& settings, QString* error, Recordset::Stamp* shown)
{
    // Reset first, so after a failure or on an empty table `settings` holds the labels and no
    // earlier values.
    settings = FirmSettings();
    bool here = false;
    const auto table = openOnFirstRow(folder, &here, error);
    if (!table)
        return false;
    Recordset::Stamp stamp;
    if (here) {
        // The stamp first: a change that lands meanwhile makes the save ask.
        if (shown) {
            ReadResult<Recordset::Stamp> read = table->stamp();
            if (read.failed())
                return fail(table->errorText(), error);
            stamp = std::move(read).value();
        }
        if (!readRow(*table, settings))
            return fail(table->errorText(), error);
    }
    // With no row the caller gets a default-constructed stamp.
    if (shown)
        *shown = std::move(stamp);
    return true;
}

// The same list as memberNames(), in kMembers order: the columns writeRow sets, so a check against
// them covers every write.
QStringList firmSettingsFields()
{
    QStringList names;
    for (const Member& m : kMembers)
        names << QLatin1String(m.name);
    return names;
}

bool saveFirmSettings(const QString& folder, const FirmSettings& settings, QString* error)
{
    bool here = false;
    const auto table = openOnFirstRow(folder, &here, error);
    if (!table)
        return false;
    // An existing first row is edited in place; this function adds a row only when the table has
    // none.
    if (here && !table->edit())
        return fail(table->errorText(), error);
    if (!here)
        table->addNew();
    return writeRow(*table, settings, error);
}

bool saveFirmSettingsOver(Messages& messages, const QString& folder, const FirmSettings& settings,
                          Recordset::Stamp& shown, const std::function<void(const FirmSettings&)>& showAgain)
{
    QString error;
    const auto table = Database::openTable(folder, kFile, kTable, &error);
    if (!table) {
        messages.inform(error);
        return false;
    }
    const QString gone = QStringLiteral("Данните на фирмата вече не съществуват %1.").arg(table->whereText());
    // The row shown, or the first row when none was (another workstation
    // may have added it since).
    const ReadResult<bool> here = shown.row != 0       ? table->setBookmark(shown.row)
                                  : table->moveFirst() ? table->hasCurrent()
                                                       : ReadResult<bool>::failure();
    if (here.failed()) {
        messages.inform(table->errorText());
        return false;
    }
    // No current row: if a row had been shown it is gone since, so the save stops; if none had
    // been shown the settings are added as a new row.
    if (!here.value()) {
        if (shown.row != 0) {
            messages.inform(gone);
            return false;
        }
        // A nonzero answer from addShown counts as success.
        return addShown(messages, *table, shown, [&](QString* failure) {
                   table->addNew();
                   return writeRow(*table, settings, failure);
               }) != 0;
    }
    // Writes over the shown row through two callbacks: one edits the row and writes every member,
    // the other rereads the row's stamp and values into `shown` and passes them to showAgain.
    const SavedOver saved = saveOverShownOrAdded(
        messages, *table, shown, gone,
        [&](QString* failure) {
            if (!table->edit())
                return fail(table->errorText(), failure);
            return writeRow(*table, settings, failure);
        },
        [&] {
            FirmSettings now;
            ReadResult<Recordset::Stamp> stamp = table->stamp();
            // On a failed reread the message is shown and `shown` keeps its earlier stamp.
            if (stamp.failed() || !readRow(*table, now)) {
                messages.inform(table->errorText());
                return;
            }
            shown = std::move(stamp).value();
            showAgain(now);
        });
    // Only SavedOver::Stored is success; every other outcome answers false.
    return saved == SavedOver::Stored;
}
