#pragma once

#include "platform/db/recordset.h"

#include <QString>
#include <QStringList>

#include <functional>

class Messages;

// The service firm's 24 identity texts. Members without a value of the firm's
// own hold their label text.
struct FirmSettings {
    QString FirmName;
    QString CertNumbers;
    QString InvoiceIssuer;
    QString Technician1;
    QString Technician2;
    QString ServicePhone;
    QString TechnicianPhone;
    QString ServiceContactPhones;
    QString ContractPhones;
    QString FirmAddress;
    QString ServiceAddress;
    QString FirmTown;
    QString ServiceHead;
    QString FirmTaxNo;
    QString FirmBulstat;
    QString FirmMol;
    QString FirmBankCode;
    QString FirmNameDoc;
    QString FirmBank;
    QString FirmBankAccount;
    QString TddTown;
    QString VatBank;
    QString VatAccount;
    QString VatBankCode;

    FirmSettings(); // every member at its label text

    // The member names in declaration order, and access by name.
    static QStringList memberNames();
    static QString labelText(const QString& member);
    QString value(const QString& member) const;
    void setValue(const QString& member, const QString& value);
};

// Reads the one-row table FirmSettings of sets.db in `folder`; a column
// without a value gives the member's label text. False with `error` naming
// the file when it cannot be read (settings then hold their labels).
// With `shown`, it gets the row as read (no row when there is none), for a
// later save over it to compare with.
bool loadFirmSettings(const QString& folder, FirmSettings& settings, QString* error = nullptr,
                      Recordset::Stamp* shown = nullptr);
// The fields saveFirmSettings() writes into sets.db FirmSettings.
QStringList firmSettingsFields();
// Writes all members into the one row (added when the table has none).
bool saveFirmSettings(const QString& folder, const FirmSettings& settings, QString* error = nullptr);
// The editor's save over the row it showed as `shown`: asks first when
// another workstation changed it since, or added it after the editor showed
// none (`shown` without a row); after "Не" stores nothing and hands
// the settings as stored now to `showAgain`. A row removed meanwhile is told
// and not stored anew. Tells its own failures; false when nothing was stored.
// `shown` becomes the row as stored.
bool saveFirmSettingsOver(Messages& messages, const QString& folder, const FirmSettings& settings,
                          Recordset::Stamp& shown, const std::function<void(const FirmSettings&)>& showAgain);
