#pragma once

#include "common/dbfailure.h"
#include "platform/db/recordset.h"
#include "platform/ui/workingwindow.h"

#include <QHash>
#include <QString>

class FiscoraState;
class QLineEdit;
class QPlainTextEdit;

// The reprogramming protocol of the main window's device: prints the
// protocol from the main window's device and owner and this window's boxes,
// and, on its own button, adds the reprogramming to the device's dossier.
class Progr : public WorkingWindow
{
    Q_OBJECT
public:
    explicit Progr(FiscoraState& state);

    bool Form_Load() override;

private slots:
    void Promeni_Change();
    void Prints_Click();
    void Update_Click();
    void Exits_Click();

private:
    void buildControls();
    // The main window's control as it is shown now.

    static QString lineGoneText(const Recordset& dosie);
    // After "Не": the boxes show the line as stored now, and `shown` becomes it.
    void showStoredLine(const Recordset& dosie, Recordset::Stamp& shown);

    FiscoraState& state_;
    // The dossier line this opening appended, by the contract it was stored
    // for, as this window last stored or showed it (its row is its key, nmbr).
    QHash<QString, Recordset::Stamp> appendedLines_;
    WrittenFields written_; // sets.db dosie, checked at opening

    // Boxes, in tab order.
    QPlainTextEdit* Promeni = nullptr;
    QLineEdit* Plomba = nullptr;
    QLineEdit* Oborot = nullptr;
    QPlainTextEdit* remont1 = nullptr;
    QLineEdit* datain1 = nullptr;
    QLineEdit* hourin1 = nullptr;
    QLineEdit* dataout1 = nullptr;
    QLineEdit* hourout1 = nullptr;
};
