#pragma once

#include "platform/db/recordset.h"
#include "register/contractwindow.h"

#include <QString>

class FiscoraState;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Recordset;

// Fiscora's main window: shows one contract of Kasi_all at a time (the
// current row of MainRecordset) and opens every other working window.
class Servise : public ContractWindow
{
    Q_OBJECT
public:
    explicit Servise(FiscoraState& state);

    bool Form_Load() override;
    void Form_Activate() override;
    void releaseData() override;

    // Shows the current row of MainRecordset in the window; false, after the
    // message, when it could not be read (the boxes are left as they were).
    bool ShowContract();
    // Makes the contract numbered `number` current and shows it; false,
    // after the message, when another program has removed it or the find or
    // its read failed: the window then stays on the contract it shows.
    bool ShowContractNumbered(qlonglong number);

    // While off, becoming active does not redraw: a click that has just
    // shown a contract brings the window forward without reading it again.
    void setRedrawOnActivation(bool on) { redrawOnActivation_ = on; }

    // The windows closed by the exit, in this order, before all others.
    static QStringList exitOrder();

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void Refr_Click();
    void Exits_Click();
    void For_us_Click();
    void firm_dg_Click();
    // Editing, search and moves (servise_edit.cpp).
    void AddNew_Click();
    void Duplicate_Click();
    void Update_Click();
    void FindNext_Click();
    void FindPrevious_Click();
    void Search_dog_Click();
    void First_Click();
    void Prev_Click();
    void Next_Click();
    void Last_Click();
    // Printing of the contract, the notification and the dossier cover (servise_print.cpp).
    void Print_Dogovor_Click();
    void Iskane1_Click();
    void Print_Dosie_Click();

private:
    void buildControls();
    // Wiring of the editing, search and move buttons (servise_edit.cpp) and
    // of the print buttons (servise_print.cpp).
    void connectEditing();
    void connectPrinting();
    // Reads every data file the window needs (pick lists, settings, the
    // contracts) before it shows anything; false when a file or table could not be opened
    // (the message naming it has been shown and nothing was replaced).
    bool loadAll();
    // The text search of FindNext and FindPrevious (servise_edit.cpp).
    void findText(bool forward);
    // One step through the contracts (a move or a find), then the contract
    // it reached is shown; nothing happens without a contract.
    void stepBy(const std::function<bool(Recordset&)>& move);
    void openWindow(const QString& name);
    // The main record set on its current contract; nullptr without one, or
    // (after the message) when it could not be read or another program has
    // removed it.
    Recordset* withContract();

    bool redrawOnActivation_ = true;

public:
    QLineEdit* Search_dg = nullptr;
    QLineEdit* Find = nullptr;
};
