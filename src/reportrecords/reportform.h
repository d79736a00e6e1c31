#pragma once

#include "common/dbfailure.h"
#include "platform/ui/workingwindow.h"

#include <QFont>
#include <QPair>
#include <QRect>
#include <QString>
#include <QVector>

class FiscoraState;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class Recordset;
class ShownRow;

// What the two report-record windows share: the entry window (svidMake,
// svidExpir) and the browser (svidLook, svidLook2) show a record in the same
// rows of boxes, check it alike before storing it and print its certificate.
class ReportForm : public WorkingWindow
{
    Q_OBJECT
protected:
    // The entry window offers the technicians to pick from; the browser shows
    // the stored name in a text box. Each has its own message when blank.
    enum class Technician { Picked, Typed };

    // A fixed-size window of the given height (twips) with the title row.
    ReportForm(FiscoraState& state, const QString& designName, const QString& windowTitle, int heightTwips);

    // Rows 1 to 13 of captions and boxes, from the tax number down to the
    // technician and the report date. The second entry window's design puts
    // a blank before the device-number caption.
    void buildRows(Technician technician, bool spacedDeviceCaption = false);
    // The reported event: three options in one group, one under the other.
    void buildEvents(int left, int top);
    // The reason digit s_reason under its caption with its legend beside it
    // (rows 14 and 15), and the three events at the right, Option1 chosen.
    void buildReasonAndEvents();
    // Shows a record as stored, blanks and zeros included; with none, every
    // box empty. False, the boxes as they were, when the record cannot be
    // read (the record set's errorText() says why).
    [[nodiscard]] bool showStoredRecord(const Recordset* record);
    // Its two halves: every field the boxes show read from the current
    // record (false when a read failed), and the boxes drawn from them.
    [[nodiscard]] static bool readStoredRecord(const Recordset& record, ShownRow& row);
    void drawStoredRecord(const ShownRow* record);
    // Stored values end in blanks: show each box from its first character.
    void showTextStarts();
    // Preview and Prints at the left of the button row, their caption under them.
    void buildCertificateButtons(int top);

    QLabel* caption(const QString& text, QRect place,
                    Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter);
    // Names, fonts, colours and places a box (text box or pick list).
    void placeBox(QWidget* box, const QString& name, QRect place);
    QPushButton* button(const char* name, const QString& icon, const QString& tip, int left, int top);

    static int rowTop(int row);

    // Update's common part: the checks in their order (the first that fails
    // shows its message and takes the focus to its box), then the dates read
    // into their stored form, then the question. True to go on and store.
    bool readyToStore();
    // The texts of the boxes before readyToStore() rewrote their dates, put
    // back when the store then fails: a failed save leaves the window as it was.
    using BoxTexts = QVector<QPair<QLineEdit*, QString>>;
    BoxTexts boxTexts() const;
    static void restoreBoxTexts(const BoxTexts& texts);
    // The browser's store into the record `records` stands on, which the
    // boxes show as shownStamp_: asks first when another workstation changed
    // it since, and after "Не" shows it as stored now. When nothing was
    // stored the boxes get `typed` back.
    void saveOverShownRecord(Recordset& records, const BoxTexts& typed);
    // At opening: whether term.db tdd_spr has every field a save writes, in
    // the window's open set or, without one, in the file. Saves refuse while not.
    // False, after the message naming the file, when the file could not be read.
    [[nodiscard]] bool checkWrittenFields(const Recordset* open);
    WrittenFields written_;
    // The record as the boxes last showed it from the file (none: no record),
    // for a save over it to compare with.
    Recordset::Stamp shownStamp_;

    static constexpr int kBoxHeight = 330;

    FiscoraState& state_;

    // Boxes, in the order of the window's rows.
    QLineEdit* dan_nmb = nullptr;
    QLineEdit* egene = nullptr;
    QLineEdit* bulst = nullptr;
    QLineEdit* firma = nullptr;
    QLineEdit* f_town = nullptr;
    QLineEdit* f_addres = nullptr;
    QLineEdit* mol1 = nullptr;
    QLineEdit* obekt = nullptr;
    QLineEdit* ob_town = nullptr;
    QLineEdit* ob_adres = nullptr;
    QLineEdit* ob_phone = nullptr;
    QLineEdit* f_tdd = nullptr;
    QLineEdit* tdd_adres = nullptr;
    QLineEdit* model = nullptr;
    QLineEdit* cru = nullptr;
    QLineEdit* kolonki = nullptr;
    QLineEdit* sv_nmb = nullptr;
    QLineEdit* sv_data = nullptr;
    QLineEdit* nmb_eka = nullptr;
    QLineEdit* nmb_fp = nullptr;
    QLineEdit* dog_nmb = nullptr;
    QLineEdit* data_start = nullptr;
    QLineEdit* data_end = nullptr;
    QLineEdit* s_name = nullptr;
    QLineEdit* s_phone = nullptr;
    QLineEdit* s_town = nullptr;
    QLineEdit* s_adres = nullptr;
    QWidget* s_tehn = nullptr; // a QComboBox or a QLineEdit, see Technician
    QLineEdit* s_data = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QRadioButton* Option3 = nullptr;
    QButtonGroup* events_ = nullptr;

protected slots:
    void Exits_Click();

private slots:
    void Preview_Click();
    void Prints_Click();

private:
    const QFont captionFont_;
    const QFont boxFont_;
};
