#pragma once

#include "common/recordstep.h"
#include "platform/db/recordset.h"
#include "platform/ui/workingwindow.h"

#include <QString>
#include <QVector>

#include <memory>

class FiscoraState;
class QLabel;

// All contracts of one client (ClientTaxNumber), twelve rows at a time; a
// row click makes its contract current in the main window and shows it.
// The cells are labels named after their column and index: "dog_n(3)";
// index 0 is the column title.
class spr_firm : public WorkingWindow
{
    Q_OBJECT
public:
    explicit spr_firm(FiscoraState& state);
    ~spr_firm() override;

    bool Form_Load() override;
    void Form_Activate() override;

    // Fills the twelve rows from FirmPageStart again.
    void ShowFirmPage();

    // The text colours of a terminated or expired contract and of the others.
    static QColor redText();
    static QColor greenText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void First_Click();
    void Prev_Click();
    void Next_Click();
    void Last_Click();
    void Exits_Click();

private:
    enum Column { dog_n, end_data, ime1, barkod1, Model, GarSr1, ColumnCount };

    // A row of a page as read, before any cell changes.
    struct PageRow {
        bool present = false; // false: the contract is gone
        ShownRow values;
    };
    // Reads the rows of the page of `numbers` from `start` (from 1); false
    // after the message.
    bool readPage(const QVector<int>& numbers, int start, QVector<PageRow>& page);
    void drawPage(const QVector<PageRow>& page);
    // Shows the page from `start`; when it cannot be read, the page shown
    // stays, and so does FirmPageStart.
    bool showPageFrom(int start);

    void buildList();
    void forgetList();
    void emptyRows();
    bool openView();
    void Row_Click(int index);
    bool canMove() const { return FirmListActive && ClientContractCount >= 1; }

    FiscoraState& state_;
    std::unique_ptr<Recordset> view_;
    QVector<QLabel*> cells_[ColumnCount]; // elements 0..12 of each column

    QVector<int> ClientContractNumbers; // row k of the list (from 1) is [k - 1]
    int ClientContractCount = 0;
    bool FirmListActive = false;
    QString ListedTaxNumber;
    int FirmPageStart = 0;
};
