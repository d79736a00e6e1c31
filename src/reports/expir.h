#pragma once

#include "platform/db/database.h"
#include "register/contractwindow.h"

#include <memory>

class FiscoraState;

// The expired-contracts browser: steps through the contracts of the last
// contract list (ExpiredNumbers 1..ExpiredCount), showing each as stored in
// Kasi_all through its own view, and saves corrections with the main
// window's rules. Its contract controls carry the main window's names, so
// the report-record windows "svidExpir" and "svidLook2" read them.
class Expir : public ContractWindow
{
    Q_OBJECT
public:
    explicit Expir(FiscoraState& state);
    ~Expir() override;

    // Fills the pick lists, opens base_kasi.db Kasi_all and shows the first
    // entry; false (the message naming the file shown) when a file or table
    // cannot be opened or the entry cannot be read.
    bool Form_Load() override;

    // Shows the entry at `position` (1..ExpiredCount), read from the table
    // now, and makes it the current position. When a read fails, the
    // browser stays on the entry it shows, position and boxes alike, and
    // every button acts on it; false after the message.
    bool ShowExpiredContract(int position);

private slots:
    void First_Click();
    void Prev_Click();
    void Update_Click();
    void Next_Click();
    void Last_Click();
    void firm_dg_Click();
    void Spravka_Click();
    void Exits_Click();

private:
    void buildControls();
    // Moves to `position`, held within 1..ExpiredCount, and shows it;
    // nothing happens while there is no current list.
    void moveTo(int position);
    void closeView();

    int Position = 1;
    // The view's current row is the shown contract; false when the listed
    // number was not found (blank boxes) and nothing may be done with it.
    bool contractShown_ = false;
    Database db_;
    std::unique_ptr<Recordset> view_;
};

// Registers the browser under its design name.
void registerExpir(FiscoraState& state);
