#pragma once

#include "common/procedures.h"
#include "platform/ui/workingwindow.h"

#include <QString>

#include <optional>

class FiscoraState;
class QComboBox;
class QLineEdit;

// The window that prepares the protocol for dismantling a device's fiscal
// memory from the contract the main window showed when it opened. It keeps
// nothing: its state is the text of its boxes.
class protFpMake : public WorkingWindow
{
    Q_OBJECT
public:
    explicit protFpMake(FiscoraState& state);

    bool Form_Load() override;

    // The six reasons of the pick list povreda, in list order.
    static const QStringList& reasons();

private slots:
    void oborot1_KeyPress();
    void Prints_Click();
    void Exits_Click();
    void Preview_Click();

private:
    void buildControls();
    // Writes the boxes into the template; false when a date did not read,
    // and then the template is closed.
    bool fillTemplate();
    // The protocol's currency: that of its date "до" (data2), today's while
    // that box is blank; none when the date does not read.
    std::optional<Currency> protocolCurrency() const;
    // False, after a message, when Enter spelled the turnover in the other
    // currency than the protocol's date has now.
    bool turnoverInProtocolCurrency();
    // The main window's control as it is shown now, untrimmed.

    FiscoraState& state_;

    // Boxes in tab order.
    QLineEdit* obekt = nullptr;
    QLineEdit* mol1 = nullptr;
    QLineEdit* mol2 = nullptr;
    QLineEdit* egn = nullptr;
    QComboBox* s_tehn = nullptr;
    QLineEdit* firma = nullptr;
    QLineEdit* dan_nbr = nullptr;
    QLineEdit* bulst = nullptr;
    QLineEdit* model = nullptr;
    QLineEdit* proizvod = nullptr;
    QLineEdit* nmb_eka = nullptr;
    QLineEdit* nmb_fp = nullptr;
    QComboBox* povreda = nullptr;
    QLineEdit* data1 = nullptr;
    QLineEdit* data2 = nullptr;
    QLineEdit* oborot1 = nullptr;
    QLineEdit* oborot2 = nullptr;
    QLineEdit* oborota = nullptr;
    QLineEdit* oborotb = nullptr;
    QLineEdit* oborotc = nullptr;
};
