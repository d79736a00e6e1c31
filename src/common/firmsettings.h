#pragma once

#include <QString>
#include <QStringList>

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
bool loadFirmSettings(const QString& folder, FirmSettings& settings, QString* error = nullptr);
// The fields saveFirmSettings() writes into sets.db FirmSettings.
QStringList firmSettingsFields();
// Writes all members into the one row (added when the table has none).
bool saveFirmSettings(const QString& folder, const FirmSettings& settings, QString* error = nullptr);
