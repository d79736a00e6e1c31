#pragma once

#include "platform/db/database.h"
#include "reports/fiscalisedlist.h"
#include "support/harness.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable failure messages for Cyrillic texts.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// A program folder with contracts, the tables the tax-directorate panel holds
// open, its five boxes and a list working on them.
class FiscalisedFixture : public ::testing::Test
{
protected:
    FiscalisedFixture()
    {
        QString error;
        spravka = Database::openTable(p.folder(), "sets.db", "Spravka", &error);
        path = Database::openTable(p.folder(), "sets.db", "Path", &error);
        EXPECT_TRUE(spravka && path) << error.toStdString();
        list = std::make_unique<FiscalisedList>(p.state(), boxes());
    }

    FiscalisedList::Boxes boxes() { return {&spr1, &spr2, &sprcount1, &Adres_Obekt2, &Dan_sl2}; }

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

    // The contracts as a panel opened now sees them.
    void build(const QString& from, const QString& to)
    {
        QString error;
        contracts = Database::openTable(p.folder(), "base_kasi.db", "Kasi_all", &error);
        ASSERT_TRUE(contracts) << error.toStdString();
        spr1.setText(from);
        spr2.setText(to);
        list->BuildFiscalisedList(*contracts, *spravka);
    }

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

    QStringList shownBoxes() const { return {Adres_Obekt2.text(), Dan_sl2.text()}; }

    TestProgram p;
    std::unique_ptr<Recordset> contracts, spravka, path;
    QLineEdit spr1, spr2, sprcount1, Adres_Obekt2, Dan_sl2;
    std::unique_ptr<FiscalisedList> list;
};
