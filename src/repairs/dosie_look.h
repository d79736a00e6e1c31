#pragma once

#include "common/dbfailure.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/ui/workingwindow.h"

#include <QString>
#include <QVector>

#include <array>
#include <memory>

class FiscoraState;
class QCloseEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// The electronic service dossier of the main window's contract: eight lines
// of it at a time around the current one, the current line's boxes to
// correct it or to enter a new line, and its preview and print on the
// template "Dosie", 15 lines a page.
class Dosie_look : public WorkingWindow
{
    Q_OBJECT
public:
    explicit Dosie_look(FiscoraState& state);
    ~Dosie_look() override;

    // Opens sets.db "dosie" for the life of the window and indexes the
    // contract's lines; false (with the file's message) when it cannot.
    bool Form_Load() override;

    // Window state, positions counted from 1.
    QVector<qint64> DossierLineNumbers; // nmbr keys in table order
    int DossierLineCount = 0;
    int DossierPosition = 0;
    int DossierWindowTop = 1;
    // The boxes show the line at DossierPosition (otherwise a new entry).
    bool DossierLineSelected = false;
    // The selected line as the window last read it, for a save over it to compare with.
    Recordset::Stamp shownStamp_;
    // The fields of a line dosie lacks: no line is saved while any is.
    WrittenFields written_;

    // The contract the window was loaded for (the main window's Number, trimmed).
    QString contractNumber() const { return contract_; }

    static constexpr int kVisibleRows = 8;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void First_Click();
    void Prev_Click();
    void Preview_Click();
    void AddNew_Click();
    void Update_Click();
    void Prints_Click();
    void Next_Click();
    void Last_Click();
    void Exits_Click();
    void Label_Click(int row);

private:
    enum Column { StartColumn, RepairColumn, EndColumn, OutColumn, ColumnCount };
    struct View;

    void buildControls();
    // Shows the selected line again; with a new entry only uncolours the rows.
    void ShowDossierWindow();
    // Reads the line at `position` and the rows around it, then shows them
    // and selects it. False after the message when a read failed: the window
    // is then as it was.
    bool showLine(int position);
    // Reads what the window shows of the line at `position` among the
    // lines `keys` of the set `rs`; false when a read failed. The line at
    // `position` is taken from `stored` when given (a save's, as stored).
    bool readView(Recordset& rs, const QVector<qint64>& keys, int position, View& view,
                  const Recordset::Stamp* stored = nullptr);
    void drawView(int position, const View& view);
    void ClearDossierLines();
    void ClearDossierTemplate();
    void moveTo(int position);
    // Rebuilds the index of the contract's lines from the open table.
    // False after the message when the lines could not be read; the index
    // then stays as it was.
    bool indexLines();
    void showCount();
    // Typing into a box is mirrored into the current row's label.
    void mirror(Column column);
    // Preview and Prints share the page loop.
    void showOrPrint(bool print);
    // True when the main window still shows the contract the window was
    // loaded for; otherwise tells the user and returns false.
    bool sameContract();
    // The save: a new entry added at the end, or the selected line written
    // over (asked first when another workstation changed it since shown).
    void addLine();
    void saveOverLine();
    // The `LineFieldCount` values of a line as the boxes give them to a save
    // (dates in their stored form, "Грешна дата." told for one that is not).
    void typedLine(QString* values);
    // Fills the line `rs` edits or adds with `values`; false with `failure`.
    bool writeLine(Recordset& rs, const QString* values, QString* failure);
    // The table opened afresh, `keys` the contract's lines in it; nullptr
    // after the message.
    std::unique_ptr<Recordset> freshLines(QVector<qint64>* keys);
    // `lines` becomes the window's table, `keys` its index.
    void takeLines(std::unique_ptr<Recordset> lines, const QVector<qint64>& keys);
    // A new line that the window's save of unknown outcome stored as `key`
    // (`stored`) becomes the selected line, the boxes as typed; false after
    // the message, the window as it was. A line removed since is told and
    // settles that outcome (the next save adds the entry); a failed read
    // leaves it to be asked after again.
    bool takeStoredLine(qint64 key, const Recordset::Stamp& stored);
    // Opens the table afresh; false after the message, the open set kept.
    bool openTable();
    void closeTable();

    FiscoraState& state_;
    QString contract_;

    Database db_;
    std::unique_ptr<Recordset> lines_;

    // labels_[column][row], row 0 the heading.
    std::array<std::array<QLabel*, kVisibleRows + 1>, ColumnCount> labels_{};

    QLineEdit* datain1 = nullptr;
    QLineEdit* hourin1 = nullptr;
    QPlainTextEdit* remont1 = nullptr;
    QLineEdit* dataend1 = nullptr;
    QLineEdit* hourend1 = nullptr;
    QLineEdit* dataout1 = nullptr;
    QLineEdit* hourout1 = nullptr;
};
