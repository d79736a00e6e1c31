#pragma once

#include "common/dbfailure.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/ui/workingwindow.h"

#include <memory>

class FiscoraState;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class Recordset;

// The service acceptance protocol: takes the device of the contract shown in
// the main window in for repair, prints the protocol twice on one page and
// stores it in Serv_Tbl; then writes the protocol's dossier line.
class Serv : public WorkingWindow
{
    Q_OBJECT
public:
    explicit Serv(FiscoraState& state);
    ~Serv() override;

    bool Form_Load() override;

    void Prints_Click();
    void Preview_Click();
    void Update_Click();
    void Exits_Click();
    void Problem_Change();

    // Set by the first print of this opening; the dossier save needs it.
    bool printed() const { return printed_; }

private:
    void buildControls();
    // Stands on this opening's protocol; false after a message.
    bool moveToStoredProtocol();
    bool storeProtocol();
    // Fills the row being added or edited and stores it; false with `error`.
    bool writeProtocol(QString* error);
    QString goneText() const;
    // After "Не": the boxes show the protocol as it is stored now.
    void showStoredProtocol();
    // After "Не": the dossier boxes show the protocol's line as stored now.
    void showDossierLine();
    void printProtocol();

    FiscoraState& state_;
    Database db_;
    std::unique_ptr<Recordset> rs_;
    bool printed_ = false;
    // The key (nbr) of the protocol the first print stored.
    qint64 protocolKey_ = 0;
    // That protocol as this window last stored or showed it.
    Recordset::Stamp shown_;
    // Its dossier line as this window last stored or showed it.
    Recordset::Stamp dossierLine_;
    // Non-empty while Serv_Tbl lacks a field the protocol writes: nothing is stored.
    WrittenFields written_;       // Serv_Tbl
    WrittenFields dossierWritten_; // sets.db dosie

    QLabel* nbr = nullptr;
    QLineEdit* phone = nullptr;
    QLineEdit* Problem = nullptr;
    QLineEdit* plomba = nullptr;
    QLineEdit* srok = nullptr;
    QLineEdit* zabel = nullptr;
    QPlainTextEdit* remont1 = nullptr;
};
