#pragma once

#include "reports/reportspanel.h"
#include "reports/svidtdd.h"

class FiscalisedList;
class QLineEdit;

// The tax-directorate panel: the report period with the selection of the
// report records and FISKAL.SER, the contract-list period with its list, the
// devices fiscalised in the report period, the blank forms with the
// certificate application, the device-model editor and the plain invoices.
class maint : public ReportsPanel
{
    Q_OBJECT
public:
    explicit maint(FiscoraState& state);
    bool Form_Load() override;

    // Stores all four period dates (an unreadable one as no value, after
    // "Грешна дата.") and shows them again. False only when sets.db cannot
    // be read or written (the message naming it has been shown).
    bool SavePeriodDates();
    // FISKAL.SER without records for the report period, and its message.
    bool WriteEmptyTddFile();

    QLineEdit* spr1 = nullptr;
    QLineEdit* spr2 = nullptr;
    QLineEdit* sprcount1 = nullptr;
    QLineEdit* exp1 = nullptr;
    QLineEdit* exp2 = nullptr;
    QLineEdit* expcount1 = nullptr;
    QLineEdit* Adres_Obekt2 = nullptr;
    QLineEdit* Dan_sl2 = nullptr;

protected:
    QStringList periodFields() const override;

private slots:
    void Spravka_Click();
    void savepath_Click();
    void Molba1_Click();
    void Molba2_Click();
    void edit_f_Click();
    void Factura_Click();
    void FactMake_Click();

    // The list of contracts expiring in the period (maint_expired.cpp).
    void Expired_Click();

    // The devices fiscalised in the report period, their list and report
    // (maint_fiscalised.cpp).
    void FiskBuild_Click();
    void MovePrev_Click();
    void MoveNext_Click();
    void Update_Click();
    void FiskDrop_Click();
    void Gener_Click();
    void preview_Click();

private:
    void buildControls();
    // The fiscalised-devices list as this panel works it, made at first use
    // (a child of the panel); the report from it, printed or previewed.
    FiscalisedList& fiscalised();
    void runFiscalisedReport(bool print);
    FiscalisedList* fiscalised_ = nullptr;
    // The four period boxes as typed, read as dates (an unreadable one as
    // no value, after "Грешна дата."); false when the period fields cannot
    // be stored (after the message).
    bool typedPeriodDates(PeriodValues& values);
    void showPeriodDates(const PeriodValues& values);
    // The report period's records, as Spravka selects them inside its write.
    struct Selection {
        enum class Kind {
            Unchanged, // term.db holds no record: nothing changes
            NoPeriod,  // the stored period is no period
            Empty,     // no record in the period: FISKAL.SER without records
            Records,
        } kind = Kind::Unchanged;
        QString from, to; // the stored period
        QVector<int> ids;
        svidTdd::Start start; // the first record, for a records window already open
    };
    // Selects the records of the period of `values` (as stored) and reads
    // the first one for the records window, or opens that window when it is
    // not open. False after the message when a file could not be read.
    bool selectReportRecords(const PeriodValues& values, Selection& selection);
    // After the commit: the count, the program's selection and the records window.
    void showSelection(Selection& selection);
    // Closes an open records window when a selection leaves it nothing.
    void closeRecordsWindow();
};
