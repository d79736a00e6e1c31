#pragma once

#include "common/dbfailure.h"
#include "platform/ui/workingwindow.h"

#include <QRect>
#include <QString>
#include <QStringList>

class FiscoraState;
class QCheckBox;
class QColor;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVariant;
class Recordset;

// A window that shows one contract of Kasi_all through controls of fixed
// names, the main window's: other windows read the contract from them as
// they stand, saved or not. The main window and the expired-contracts
// browser are both one; they show, count and save a contract alike.
class ContractWindow : public WorkingWindow
{
    Q_OBJECT
public:
    ContractWindow(FiscoraState& state, const QString& designName);

    // Contract controls, in the order of the rows on the window.
    QLabel* Number = nullptr;
    QLineEdit* data = nullptr;
    QLineEdit* end_data = nullptr;
    QComboBox* Variantt = nullptr;
    QLabel* Expired1 = nullptr;
    QLabel* uved_data1 = nullptr;
    QCheckBox* uved1 = nullptr;
    QLabel* prekr_data1 = nullptr;
    QCheckBox* prekr1 = nullptr;
    QComboBox* model = nullptr;
    QLineEdit* Number_EKA = nullptr;
    QLineEdit* Number_FP = nullptr;
    QLineEdit* Data_Fisk = nullptr;
    QComboBox* Dan_sl = nullptr;
    QLineEdit* Dan_Number = nullptr;
    QLineEdit* bulst = nullptr;
    QLineEdit* Ime_Firma = nullptr;
    QLineEdit* Adres_Firma = nullptr;
    QLineEdit* Ime_Obekt = nullptr;
    QLineEdit* Adres_Obekt = nullptr;
    QLineEdit* phone = nullptr;
    QCheckBox* phyn = nullptr;
    QLineEdit* mol = nullptr;
    QLabel* Label23 = nullptr;
    QLabel* Label22 = nullptr;
    QLabel* Label25 = nullptr;

protected:
    // What the boxes hold when a redraw cannot read the contract.
    enum class Boxes {
        Unknown, // after a move or a search: maybe another contract, so the saves refuse
        Stored,  // right after a save: the current contract as stored, so each save tries again
    };
    // Shows the current row of `rs` with its validity, notification and
    // status, then the counters; blanks when there is no row to show.
    void showContractRow(const Recordset* rs, Boxes onFailure = Boxes::Unknown);
    // Writes every shown field into the current row of `rs` by the save
    // rules (texts trimmed or one blank, dates read or no value, the
    // notification date set at the first save after the tick). False, with
    // the message shown and the boxes as typed, when it was not stored.
    bool storeContractRow(Recordset& rs);
    // A date box as the save stores it: dd.mm.yyyy, or no value when blank
    // or unreadable ("Грешна дата." shown).
    QVariant storedDate(const QString& text);

    // Every field of Kasi_all that the window's saves write.
    static QStringList writtenFields();
    // At opening: names the fields the table lacks; the saves then refuse.
    void checkContractFields(const Recordset& rs);
    // False, after a message, while a save would store what the boxes do
    // not hold for the current contract, or fields the table lacks.
    bool canSave();
    // Shows a failed read of the contract; unless the boxes hold it as
    // stored, the saves refuse until one is shown.
    void showReadFailure(const Recordset& rs, Boxes boxes = Boxes::Unknown);

    // The trimmed `model` of every row of `file`'s table models, in table
    // order; false with the message naming the file shown.
    bool readPickList(const QString& file, QStringList& items);
    // Fills a pick list; an empty list leaves its text one blank.
    void fillPickList(QComboBox* box, QStringList items, bool sorted);
    void fillVariants();

    // The controls as both windows draw them.
    QLabel* fieldLabel(const QString& text, QRect r, const QString& name = {});
    QLineEdit* contractBox(const QString& name, QRect r);
    QComboBox* contractPickList(const QString& name, QRect r);
    QCheckBox* contractCheck(const QString& name, QRect r);
    QLabel* stateLabel(const QString& name, QRect r, double points);
    QLabel* numberLabel(QRect r);
    QLabel* counterLabel(const QString& name, QRect r);
    QPushButton* pictureButton(const QString& name, const QString& icon, const QString& tip, QRect r);

    static const QColor& background();

    FiscoraState& state_;

private:
    // The contract fields the window writes that its table lacks.
    WrittenFields written_;
    // Non-empty while the boxes do not show the current contract because it
    // could not be read.
    QString unreadText_;

    void showText(QWidget* box, const QVariant& value);
    void showDate(QLineEdit* box, const QVariant& value);
    void showEmpty();
    void showCounters();
};
