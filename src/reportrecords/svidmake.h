#pragma once

#include "platform/ui/workingwindow.h"

#include <QString>

class FiscoraState;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// The entry window of a report record to the tax directorate, filled from the
// contract of a source window: "svidMake" reads the main window "Servise",
// its second instance "svidExpir" the expired-contracts browser "Expir".
class svidMake : public WorkingWindow
{
    Q_OBJECT
public:
    svidMake(FiscoraState& state, const QString& designName, const QString& sourceName);

    bool Form_Load() override;

private slots:
    void Update_Click();
    void checker_Click();
    void Exits_Click();
    void Preview_Click();
    void Prints_Click();

private:
    void buildControls();
    // The source window's control as it is shown now; empty when the source
    // window or the control is not there.
    QString sourceText(const QString& name) const;
    bool sourceChecked(const QString& name) const;
    void fillFromSource();
    // The 21 checks in their order; false after the first that fails.
    bool checksPass();
    bool rewriteDates();

    FiscoraState& state_;
    const QString sourceName_;
    const bool expired_; // the instance of the expired-contracts browser

    // The key (tdd_id) of the record this opening appended; 0 until its first
    // save. Later saves rewrite that record, not whichever record is last.
    qint64 RecordAdded = 0;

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
    QComboBox* s_tehn = nullptr;
    QLineEdit* s_data = nullptr;
    QComboBox* s_reason = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QRadioButton* Option3 = nullptr;
    QButtonGroup* events_ = nullptr;
};
