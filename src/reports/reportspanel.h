#pragma once

#include "common/dbfailure.h"
#include "platform/db/database.h"
#include "platform/ui/workingwindow.h"
#include "reports/savedperiods.h"

#include <QHash>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

enum class ExpiringListKind;
class FiscoraState;
class QCloseEvent;
class QLineEdit;
class QPushButton;

// What the reports panel (maint2) and the tax-directorate panel (maint)
// share: the window, the period boxes shown from the saved periods, the
// tables held while the panel is open, the four blank forms and the exit.
class ReportsPanel : public WorkingWindow
{
    Q_OBJECT
public:
    // Opens the held tables and shows the saved periods. A file that cannot
    // be opened is reported; the panel still opens (its blank forms need no
    // file) and its saves report it again.
    bool Form_Load() override;

protected:
    ReportsPanel(FiscoraState& state, const QString& designName, int widthTwips, int heightTwips);

    // A period box; a read-only count box.
    QLineEdit* periodBox(const QString& name, const QRect& place);
    QLineEdit* countBox(const QString& name, const QRect& place);
    // A picture button without caption; `icon` is a resource path.
    QPushButton* pictureButton(const QString& name, const QString& icon, const QString& toolTip,
                               const QRect& place);
    // A frame around a group of controls, behind them.
    void groupFrame(const QRect& place);
    // The four blank-form buttons at these places (Iskane1, Print_Dogovor,
    // Print_Dosie, protfp1).
    void blankFormButtons(const QRect places[4]);
    QPushButton* exitButton(const QRect& place);

    // The period boxes in the order the panel loads and saves them.
    virtual QStringList periodFields() const = 0;
    QLineEdit* box(const QString& name) const;

    // Shows a stored date in its box: empty when the field has no value,
    // otherwise a single blank and then dd.mm.yyyy г. when it reads as a date
    // ("Грешна дата." when it does not).
    void showStored(const QString& field, bool emptyWhenNoValue);
    // The same for a value in hand (one just stored): nothing is read.
    void showValue(const QString& field, const QVariant& value, bool emptyWhenNoValue);
    // The saved periods, opened again when they are not open; false (after
    // the message naming the file) when they cannot be.
    bool periodsReady();
    // Period fields with the values to store (no value: null).
    using PeriodValues = QVector<QPair<QString, QVariant>>;
    // Whether the period fields can be stored; false after the message.
    bool periodsWritable();
    // Stores the values; false after the message naming the file.
    bool storePeriods(const PeriodValues& values);
    // Whether sets.db Expired can take a list; false after the message.
    bool expiredWritable();

    // One click that stores in one write of sets.db, as every panel click
    // goes. `check` reads what was typed while no file is held: its
    // messages are shown, and false stops the click. The write begins (it
    // reads `copiesFrom`, a view of another file, too), and `store` writes
    // and reads everything the click will show, changing no open window; a
    // window it opens is new, and what it tells is held back. When anything
    // fails the write is undone, `undo` puts back what `store` set, and the
    // failure is told. After the commit `show` draws the result in the panel
    // and hands it to the windows it feeds. True when it was stored.
    struct Click {
        std::function<bool()> check;
        std::function<bool()> store;
        std::function<void()> undo;
        std::function<void()> show;
        const Recordset* copiesFrom = nullptr;
    };
    bool runClick(const Click& click);

    // A view of base_kasi.db Kasi_all opened now, so a list also holds the
    // contracts added since the panel opened; nullptr after the message.
    std::unique_ptr<Recordset> openContracts();
    // The period a contract-list button stores: `check` reads the typed
    // bounds (invalid when the period cannot be used; false stops the
    // click), `store` stores them, `show` shows them as stored.
    struct ListPeriod {
        std::function<bool(QDate& from, QDate& to)> check;
        std::function<bool()> store;
        std::function<void()> show;
    };
    // A contract-list button: the period stored, the list rebuilt and handed
    // to the browser, in one click of sets.db; when anything fails, nothing
    // is stored and the panel, the program's list and the browser are as
    // before. True when the browser shows a new list.
    bool listExpiringContracts(ExpiringListKind kind, const ListPeriod& period);

    FiscoraState& state_;
    SavedPeriods periods_;
    // The fields the panel writes, checked at opening: the period fields of
    // Path, and the contract fields of Expired.
    WrittenFields periodsWritten_;
    WrittenFields expiredWritten_;
    // sets.db failed at the opening and was named: further checks of its
    // tables wait for a save.
    bool setsTold_ = false;
    // base_kasi.db Kasi_all, held for the contract and device lists.
    Database contracts_;
    std::unique_ptr<Recordset> Kasi_all;

protected slots:
    void Iskane1_Click();
    void Print_Dogovor_Click();
    void Print_Dosie_Click();
    void protfp1_Click();
    void Exits_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void closeHeldTables();
    // Opens (or raises) a window of another part of the program by its
    // registry name; false, doing nothing, while that window does not exist.
    bool openByName(const QString& name);
};
