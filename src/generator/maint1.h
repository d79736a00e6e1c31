#pragma once

#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/ui/workingwindow.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

class QCloseEvent;
class QLineEdit;

namespace tedora
{

class TedoraState;

// The period window: takes the report period, keeps it in sets.db Path and
// selects the report records of free.db tdd_spr whose log date lies in it,
// for the records window svidGen.
class maint1 : public WorkingWindow
{
    Q_OBJECT
public:
    explicit maint1(TedoraState& state);
    ~maint1() override;

    bool Form_Load() override;

    // Stores the period's dates (no value for an empty box) in Path and
    // shows them; true when both are set and the selection may go on.
    bool SaveReportPeriod(const QVariant& from, const QVariant& to);

private slots:
    void Spravka_Click();
    void Exits_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    // Shows the stored date of `fieldName` in `box`; false (the box left as
    // it is) when none is stored.
    bool showStoredDate(const QString& fieldName, QLineEdit* box);
    // The same with the stored text given.
    bool showDate(const QString& stored, QLineEdit* box);
    // The two boxes' dates as stored ("dd.mm.yyyy", none for an empty box);
    // false after the message when one cannot be read.
    bool readPeriod(QVariant& from, QVariant& to);
    // The keys of tdd_spr whose log date lies in the period, in table order.
    // False with `error` when free.db cannot be read; `tableEmpty` when the
    // table holds no record at all.
    bool selectRecords(const QDate& from, const QDate& to, QVector<int>& ids, bool& tableEmpty, QString& error);
    // Passes a non-empty selection of the period shown as `from` .. `to` to
    // the records window; false when that window could not open (it has
    // said why).
    bool handOver(const QString& from, const QString& to);
    void closeTable();

    TedoraState& state_;
    Database sets_;
    std::unique_ptr<Recordset> Path_;

    QLineEdit* spr1 = nullptr;
    QLineEdit* spr2 = nullptr;
    QLineEdit* sprcount1 = nullptr;
};

} // namespace tedora
