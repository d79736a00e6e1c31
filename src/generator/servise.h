#pragma once

#include "common/dbfailure.h"
#include "platform/db/recordset.h"
#include "platform/ui/workingwindow.h"

#include <QStringList>

class QLineEdit;

namespace tedora
{

class TedoraState;

// Tedora's main window: the service firm's own data (free.db table serv,
// the current row of FirmRecordset) and the buttons that open every other
// window. Closing it ends the program.
class Servise : public WorkingWindow
{
    Q_OBJECT
public:
    explicit Servise(TedoraState& state);

    bool Form_Load() override;
    void releaseData() override;

    // Sets the ten firm settings from the boxes as they stand.
    void InitFirmData();

    // The windows closed by the exit, in this order, before all others.
    static QStringList exitOrder();

    // The six boxes of the firm record; other windows read them as they stand.
    QLineEdit* Ime_Firma = nullptr;
    QLineEdit* Adres_Firma = nullptr;
    QLineEdit* Adres_Obekt = nullptr;
    QLineEdit* Dan_Number = nullptr;
    QLineEdit* bulst = nullptr;
    QLineEdit* Phone = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void TDD_Click();
    void Spr_TDD_Click();
    void Nastr_Click();
    void For_us_Click();
    void Refr_Click();
    void Update_Click();
    void Exits_Click();

private:
    void buildControls();
    // Loads the current row of FirmRecordset into the six boxes.
    // False after the message when the firm's row could not be read.
    bool ShowFirmRecord();
    // The six boxes from stored texts, in the order of boxesInFieldOrder().
    void showFirmTexts(const QStringList& texts);
    // The boxes in the order the record is shown and saved, with their fields.
    QList<QLineEdit*> boxesInFieldOrder() const;

    TedoraState& state_;
    // The firm's fields its table lacks: the save is refused while any is.
    WrittenFields written_;
    // The firm's row as the boxes last showed or stored it.
    Recordset::Stamp shown_;
};

} // namespace tedora
