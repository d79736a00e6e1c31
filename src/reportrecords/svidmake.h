#pragma once

#include "reportrecords/reportform.h"

#include <QString>

class FiscoraState;
class QComboBox;

// The entry window of a report record to the tax directorate, filled from the
// contract of a source window: "svidMake" reads the main window "Servise",
// its second instance "svidExpir" the expired-contracts browser "Expir".
class svidMake : public ReportForm
{
    Q_OBJECT
public:
    svidMake(FiscoraState& state, const QString& designName, const QString& sourceName);

    bool Form_Load() override;

private slots:
    void Update_Click();
    void checker_Click();

private:
    void buildControls();
    // The source window's control as it is shown now; empty when the source
    // window or the control is not there.
    QString sourceText(const QString& name) const;
    bool sourceChecked(const QString& name) const;
    // False after the message when a list could not be read.
    bool fillFromSource();

    const QString sourceName_;
    const bool expired_; // the instance of the expired-contracts browser

    // The key (tdd_id) of the record this opening appended; 0 until its first
    // save. Later saves rewrite that record, not whichever record is last.
    qint64 RecordAdded = 0;

    QComboBox* s_reason = nullptr;
};
