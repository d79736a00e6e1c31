#pragma once

#include "common/dbfailure.h"
#include "common/recordstep.h"
#include "register/contractcounters.h"
#include "platform/ui/workingwindow.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

class FiscoraState;
class QCheckBox;
class QColor;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVariant;
class Recordset;
class Transaction;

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
    // A contract as the window shows it: its fields and its counters, read
    // whole before any box changes.
    struct ShownContract {
        bool present = false; // false: no contract, the boxes blank
        ShownRow row;
        ContractCounts counts;
    };
    // Reads the current row of `rs` (none, or no `rs`: blanks) with its
    // counters; false with `error` naming the file when a read failed.
    [[nodiscard]] bool readContract(const Recordset* rs, ShownContract& shown, QString& error);
    // Shows a contract read by readContract, then its counters.
    void drawContract(const ShownContract& shown);
    // Reads and shows the current row of `rs`. When a read fails, nothing
    // changes and the failure is shown: the boxes still hold the contract the
    // set stands on (right after a save, as it was stored).
    bool showContractRow(const Recordset* rs);
    // One step of `rs`: `move` moves it (a move or a find), then the contract
    // it reached is shown. When the move or a read fails, the set returns to
    // the contract shown and nothing else changes; the failure is shown.
    bool stepContract(Recordset& rs, const std::function<bool(Recordset&)>& move);
    // The contract a step of `rs` reached, read and shown; when a read fails,
    // the step fails (the set returns, nothing changes).
    bool showReached(RecordStep& step, const Recordset& rs);
    // The save: writes every shown field into the contract `rs` stands on by
    // the save rules (texts trimmed or one blank, dates read or no value, the
    // notification date set at the first save after the tick), then shows it
    // as stored. What it shows is read before the write is committed, in one
    // transaction with it, so a save that could not read stores nothing; a
    // contract another program removed is told. A contract changed elsewhere
    // since the window showed it is saved only when the user says so;
    // otherwise it is shown as it is now. False, with one message and
    // the boxes as typed, when nothing was stored.
    bool saveContract(Recordset& rs);
    // The end of an add inside `t`: `move` makes the added contract current,
    // it is read, `t` committed, and only then shown. When any of it fails,
    // nothing is stored, the set returns to the contract shown and the
    // failure is told.
    bool commitAndShow(Transaction& t, Recordset& rs, const std::function<bool(Recordset&)>& move);
    // The message of a click on a contract another program has removed.
    static QString goneText(const Recordset& rs);
    // A date box as the save stores it: dd.mm.yyyy, or no value when blank
    // or unreadable ("Грешна дата." shown).
    QVariant storedDate(const QString& text);

    // Every field of Kasi_all that the window's saves write.
    static QStringList writtenFields();
    // At opening: names the fields the table lacks; the saves then refuse.
    void checkContractFields(const Recordset& rs);
    // False, after a message, while the table lacks a field a save writes.
    bool canSave();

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
    // The contract as the window last showed it, for the save to compare with.
    Recordset::Stamp shownStamp_;

    void showText(QWidget* box, const QVariant& value);
    void showDate(QLineEdit* box, const QVariant& value);
    void showEmpty();
    void showCounters(const ContractCounts& counts);
};
