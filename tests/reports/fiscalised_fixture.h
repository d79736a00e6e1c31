#pragma once

#include "reports/maint.h"
#include "support/harness.h"

#include <QLineEdit>

#include <gtest/gtest.h>

// A program folder with contracts and the tax-directorate panel working the
// list of fiscalised devices through its buttons.
// `Base` is EngineTest for a suite on both engines.
template <class Base> class FiscalisedFixtureOf : public Base
{
protected:
    // A contract fiscalised on `date` (no value for a null QVariant); its
    // texts name its site `site` and carry the tax directorate `tdd`.
    int addContract(const QVariant& date, const QString& site, const QString& tdd = "Варна")
    {
        p.sql("base_kasi.db",
              QStringLiteral("INSERT INTO Kasi_all (Data_Fisk, Model, Number_EKA, Number_FP, Ime_Obekt, "
                             "Adres_Obekt, Dan_Sl, Dan_Number, Ime_Firma, Adres_Firma) VALUES (%1, 'Датекс', "
                             "'EKA-%2', 'FP-%2', 'Обект %2', 'ул. %2', '%3', '1234', 'Фирма %2', 'гр. %2')")
                  .arg(date.isNull() ? QStringLiteral("NULL") : "'" + date.toString() + "'", site, tdd));
        return p.sql("base_kasi.db", "SELECT max(Number) FROM Kasi_all")[0][0].toInt();
    }

    // The panel, opened when it is not open.
    maint* panel()
    {
        maint* w = p.open<maint>("maint");
        EXPECT_TRUE(w);
        return w;
    }

    void closePanel()
    {
        click(panel(), "Exits");
        settle();
    }

    // Types the report period and rebuilds the list.
    void build(const QString& from, const QString& to)
    {
        setText(panel(), "spr1", from);
        setText(panel(), "spr2", to);
        click(panel(), "FiskBuild");
    }

    void press(const char* button) { click(panel(), button); }

    // Spravka's rows in table order: "Number Data_Fisk Adres_Obekt Dan_Sl".
    QStringList spravkaRows()
    {
        QStringList rows;
        for (const auto& r : p.sql("sets.db", "SELECT Number, Data_Fisk, Adres_Obekt, Dan_Sl FROM Spravka "
                                              "ORDER BY rowid"))
            rows << QStringLiteral("%1 %2 %3 %4")
                        .arg(r[0].toString(), r[1].toString(), r[2].toString(), r[3].toString());
        return rows;
    }

    QString count() { return text(panel(), "sprcount1"); }
    QStringList shownBoxes() { return {text(panel(), "Adres_Obekt2"), text(panel(), "Dan_sl2")}; }

    TestProgram p;
};

using FiscalisedFixture = FiscalisedFixtureOf<::testing::Test>;
