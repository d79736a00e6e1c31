#pragma once

#include "common/dbfailure.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class FiscoraState;
class QLineEdit;

// The fields of a Spravka row, in the order the rebuild writes them; each is
// copied from the contract field of the same name.
const QStringList& spravkaFields();

// The tax-directorate panel's list of the devices fiscalised in the report
// period. The list itself lives in the program state (it outlives the
// panel); an object of this class works it for one open panel, over the
// panel's boxes and its own view of sets.db Spravka, held while it lives.
class FiscalisedList : public QObject
{
    Q_OBJECT
public:
    struct Boxes {
        QLineEdit* spr1 = nullptr;
        QLineEdit* spr2 = nullptr;
        QLineEdit* sprcount1 = nullptr;
        QLineEdit* Adres_Obekt2 = nullptr;
        QLineEdit* Dan_sl2 = nullptr;
    };

    FiscalisedList(FiscoraState& state, const Boxes& boxes, QObject* parent = nullptr);
    ~FiscalisedList() override;

    // The period of a rebuild, read from spr1 and spr2 before the write: a
    // blank or unreadable date shows "Грешна дата.", and a Spravka without
    // the fields the list writes is named; false then, and the list is not
    // rebuilt.
    bool typedPeriod(QDate& from, QDate& to);
    // Rebuilds Spravka for the period from the panel's view of Kasi_all,
    // inside the caller's write of sets.db: the contracts fiscalised in it,
    // latest first, and what the list will show, with no box changed. False
    // after the message naming the file when a file could not be read or
    // written: the caller's write is to be undone, then undoBuild() called.
    struct Built {
        QVector<int> numbers;
        QString address, tdd; // of the last entry, which becomes current
        Recordset::Stamp stamp; // that entry's row as built
    };
    [[nodiscard]] bool BuildFiscalisedList(Recordset& contracts, const QDate& from, const QDate& to, Built& built);
    // After the commit: the list and the boxes show the rebuilt list.
    void showBuilt(Built built);
    // After the write was undone: Spravka's rows are viewed afresh.
    void undoBuild();
    // Takes the shown entry out of the list (its row stays in Spravka).
    void DropCurrentFromList();
    void MoveNext();
    void MovePrev();
    // Stores the two boxes into the row of the entry shown; nothing when no
    // entry is shown.
    void Update();

    // The boxes show the current entry (since a rebuild, step or drop of this panel).
    bool entryShown() const { return shown_; }
    // sets.db Spravka, opened at first use; nullptr after the message naming
    // the file when it cannot be.
    Recordset* table();
    // At the panel's opening: whether Spravka has every field the list
    // writes; the list stores nothing while one is missing. Without `now`
    // (sets.db has just been named as failing) the check waits for a save.
    void checkWrittenFields(bool now);

private:
    void showCurrentAtAnEnd();
    // Shows the entry at `position` and makes it current; false, with the
    // window as it was and the message shown, when it could not be read.
    bool showEntry(Recordset& spravka, int position);
    // Shows the current row's address and directorate (an empty one as a
    // single blank); false after the message when they cannot be read.
    bool showRow(Recordset& spravka);
    // Closes the view of Spravka, opened again at its next use.
    void dropTable();
    void showCount();
    bool findEntry(Recordset& spravka, int number);

    FiscoraState& state_;
    Boxes boxes_;
    bool shown_ = false;
    // The entry's row as the boxes last showed or stored it.
    Recordset::Stamp shownStamp_;
    Database file_;
    std::unique_ptr<Recordset> spravka_;
    WrittenFields written_;
};

// The text of sprcount1 for a list of `count` entries.
QString fiscalisedCountText(int count);
