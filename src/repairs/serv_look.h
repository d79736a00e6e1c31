#pragma once

#include "common/dbfailure.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/ui/workingwindow.h"

#include <QString>

#include <memory>

class FiscoraState;
class QCheckBox;
class QCloseEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class RecordStep;

// The browser of the stored service acceptance protocols of the main
// window's device (its fiscal-memory number, read again at every search):
// shows one protocol with its dossier line, stores that line, and previews
// or prints the protocol again as it was issued. It never changes a protocol.
class Serv_look : public WorkingWindow
{
    Q_OBJECT
public:
    explicit Serv_look(FiscoraState& state);
    ~Serv_look() override;

    // Opens base_kasi.db Serv_Tbl for as long as the window stays open and
    // shows the device's first protocol (or the table's first row). False
    // when the table or that protocol cannot be read, or the table is empty.
    bool Form_Load() override;

    // The protocol shown, for the reprint: nullptr before the load.
    const Recordset* protocol() const { return ProtocolRecordset.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void First_Click();
    void Prev_Click();
    void Next_Click();
    void Last_Click();
    void Update_Click();
    void Preview_Click();
    void Prints_Click();
    void Exits_Click();

private:
    enum class Move { First, Last, Next, Prev };
    struct View;

    void buildControls();
    // Shows the current protocol and its dossier line again, replacing
    // whatever was typed into the dossier boxes. False after the message when
    // a read failed: the window is then as it was.
    bool ShowServiceProtocol();
    // Reads and draws; on a failed read `step` returns the set and tells it.
    bool show(RecordStep& step);
    // Reads the current protocol and its dossier line; false with `error`
    // naming the file.
    bool readView(View& view, QString& error) const;
    void drawView(const View& view);
    // One navigation click: with a device in the main window, moves and
    // searches; on no match stays where it was. Then shows. False after the
    // message when a read failed: the window is then on the protocol it showed.
    bool navigate(Move move);
    // The main window's fiscal-memory number, trimmed.
    QString deviceNumber() const;
    // Fills Prot_serv from the protocol shown and this window's display.
    bool FillStoredProtocolTemplate();
    void closeTable();

    FiscoraState& state_;

    Database ProtocolDatabase;
    std::unique_ptr<Recordset> ProtocolRecordset; // its current row is the protocol shown
    WrittenFields dossierWritten_;                // sets.db dosie, checked at opening
    // The protocol's dossier line as the window last showed or stored it.
    Recordset::Stamp shownLine_;

    QLabel* nbr = nullptr;
    QLabel* phone = nullptr;
    QLineEdit* problem = nullptr;
    QLabel* plomba = nullptr;
    QLabel* srok = nullptr;
    QLabel* zabel = nullptr;
    QCheckBox* checks_[8] = {}; // in the order of protServChecks()
    QPlainTextEdit* remont1 = nullptr;
    QLineEdit* dataend1 = nullptr;
    QLineEdit* hourend1 = nullptr;
    QLineEdit* dataout1 = nullptr;
    QLineEdit* hourout1 = nullptr;
};
