#pragma once

#include <QString>
#include <QStringList>

class FiscoraState;
class QLineEdit;
class Recordset;

// The fields of a Spravka row, in the order the rebuild writes them; each is
// copied from the contract field of the same name.
const QStringList& spravkaFields();

// The tax-directorate panel's list of the devices fiscalised in the report
// period. The list itself lives in the program state (it outlives the
// panel); an object of this class works it for one open panel, over the
// panel's open views of Kasi_all and Spravka and its boxes.
class FiscalisedList
{
public:
    struct Boxes {
        QLineEdit* spr1 = nullptr;
        QLineEdit* spr2 = nullptr;
        QLineEdit* sprcount1 = nullptr;
        QLineEdit* Adres_Obekt2 = nullptr;
        QLineEdit* Dan_sl2 = nullptr;
    };

    FiscalisedList(FiscoraState& state, const Boxes& boxes);

    // Rebuilds Spravka and the list for the period in spr1 and spr2: the
    // contracts fiscalised in it, latest first, the last entry current. A
    // blank or unreadable date shows "Грешна дата." and changes nothing.
    void BuildFiscalisedList(Recordset& contracts, Recordset& spravka);
    // Takes the current entry out of the list (its row stays in Spravka).
    void DropCurrentFromList(Recordset& spravka);
    void MoveNext(Recordset& spravka);
    void MovePrev(Recordset& spravka);
    // Stores the two boxes into the row of the entry shown; nothing when no
    // entry is shown.
    void Update(Recordset& spravka);

    // The boxes show the current entry (since a rebuild, step or drop of this panel).
    bool entryShown() const { return shown_; }

private:
    void showCurrent(Recordset& spravka);
    void showCount();
    bool findEntry(Recordset& spravka, int number);

    FiscoraState& state_;
    Boxes boxes_;
    bool shown_ = false;
};

// The text of sprcount1 for a list of `count` entries.
QString fiscalisedCountText(int count);
