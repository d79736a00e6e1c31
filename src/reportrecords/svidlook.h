#pragma once

#include "platform/db/database.h"
#include "platform/ui/workingwindow.h"

#include <QString>

#include <memory>

class FiscoraState;
class QButtonGroup;
class QCloseEvent;
class QLineEdit;
class QRadioButton;

// The browser of the report records stored for one contract: shows them one
// at a time, stores corrections, deletes them and prints the certificate of
// the record shown. "svidLook" reads the contract of the main window
// "Servise", its second instance "svidLook2" that of "Expir".
class svidLook : public WorkingWindow
{
    Q_OBJECT
public:
    svidLook(FiscoraState& state, const QString& designName, const QString& sourceName);
    ~svidLook() override;

    // Opens term.db tdd_spr and shows the contract's last record; false (the
    // window does not open) when the contract is blank or has no record.
    bool Form_Load() override;

    // Shows the current record as stored, blanks and zeros included.
    void ShowCurrentReport();

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void First_Click();
    void Prev_Click();
    void Update_Click();
    void Next_Click();
    void Last_Click();
    void deleter_Click();
    void Exits_Click();
    void Preview_Click();
    void Prints_Click();

private:
    void buildControls();
    // The records of this window's contract, the contract number taken as a
    // value (a quote in it is just a character).
    Criteria contract() const;
    // Next and Prev: the neighbouring record of the contract, or stay.
    void step(bool forward);
    // The contract's last record; the window closes when none is left (also
    // when another window has deleted them).
    void showLastOrClose();
    // The 21 checks in their order; false after the first that fails.
    bool checksPass();
    bool rewriteDates();
    void closeTable();
    // Stored values end in blanks: show each box from its first character.
    void showTextStarts();

    FiscoraState& state_;
    const QString sourceName_;
    QString contractNumber_; // trimmed, fixed on loading

    Database db_;
    std::unique_ptr<Recordset> records_; // its current record is the one shown

    // Boxes, in the order of the window's rows.
    QLineEdit* dan_nmb = nullptr;
    QLineEdit* egene = nullptr;
    QLineEdit* bulst = nullptr;
    QLineEdit* firma = nullptr;
    QLineEdit* f_town = nullptr;
    QLineEdit* f_addres = nullptr;
    QLineEdit* mol1 = nullptr;
    QLineEdit* obekt = nullptr;
    QLineEdit* ob_town = nullptr;
    QLineEdit* ob_adres = nullptr;
    QLineEdit* ob_phone = nullptr;
    QLineEdit* f_tdd = nullptr;
    QLineEdit* tdd_adres = nullptr;
    QLineEdit* model = nullptr;
    QLineEdit* cru = nullptr;
    QLineEdit* kolonki = nullptr;
    QLineEdit* sv_nmb = nullptr;
    QLineEdit* sv_data = nullptr;
    QLineEdit* nmb_eka = nullptr;
    QLineEdit* nmb_fp = nullptr;
    QLineEdit* dog_nmb = nullptr;
    QLineEdit* data_start = nullptr;
    QLineEdit* data_end = nullptr;
    QLineEdit* s_name = nullptr;
    QLineEdit* s_phone = nullptr;
    QLineEdit* s_town = nullptr;
    QLineEdit* s_adres = nullptr;
    QLineEdit* s_tehn = nullptr;
    QLineEdit* s_data = nullptr;
    QLineEdit* s_reason = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QRadioButton* Option3 = nullptr;
    QButtonGroup* events_ = nullptr;
};
