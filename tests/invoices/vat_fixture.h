#pragma once

// The program with the main window on one contract and the firm's invoice
// settings, for the tests of the VAT-invoice windows.
#include "support/engine.h"
#include "support/harness.h"

#include "invoices/vat/factura_dds.h"
#include "platform/print/templateregistry.h"
#include "platform/ui/windowregistry.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

inline const QString kBadFigure = QStringLiteral("Грешнa цифра."); // Latin "a"

// The database numbers the next row of `table` one past `last`, as if rows
// up to it had been added and removed.
inline void setLastKey(TestProgram& p, const QString& file, const QString& table, int last)
{
    p.sql(file, description(p.engine()).lastKeySql(table, last));
}

// Another program's rule in the database: every `event` (INSERT, UPDATE) on
// `table` is refused until allow() takes the rule away.
inline void refuse(TestProgram& p, const QString& file, const QString& table, const QString& event)
{
    for (const QString& statement : description(p.engine()).refusingRuleSql(table, event))
        p.sql(file, statement);
}

inline void allow(TestProgram& p, const QString& file, const QString& table)
{
    p.sql(file, description(p.engine()).endRefusingRuleSql(table));
}

// A printer that refuses every page.
class RefusingPrinter : public Printer
{
public:
    bool printPage(const QString&, const PageModel&, QString* error) override
    {
        if (error)
            *error = QStringLiteral("Грешка при печат на принтера \"Офис\".");
        return false;
    }
};

// On the engine of its base: an EngineTest, or an EngineCaseTest whose case
// is the suite's own.
template <class EngineBase>
struct VatInvoiceFixture : EngineBase {
    TestProgram p;
    QWidget* main = nullptr;

    void SetUp() override
    {
        p.sql("base_kasi.db",
              "INSERT INTO Kasi_all (Number, Dan_Number, bulst, Ime_Firma, Adres_Firma, mol, Number_FP) VALUES"
              " (17, '1234567890', '831234567', ' Алфа ООД ', 'София, ул. Витоша 12', 'Иван Петров', '02123456')");
        main = p.open("Servise");
        ASSERT_NE(main, nullptr);
        // After the main window's load, which reads the firm's settings from its files.
        FiscoraState& s = p.state();
        s.firm.InvoiceIssuer = "Мария Илиева";
        s.firm.FirmNameDoc = "Сервиз Бета ЕООД";
        s.firm.FirmTaxNo = "2020202020";
        s.firm.FirmAddress = "София, ул. Опълченска 8";
        s.firm.FirmBulstat = "121212121";
        s.firm.FirmMol = "Петър Бетов";
        s.firm.FirmBank = "Банка Първа";
        s.firm.FirmBankAccount = "BG11AAAA";
        s.firm.FirmBankCode = "AAAABGSF";
        s.firm.VatBank = "Банка Втора";
        s.firm.VatAccount = "BG22BBBB";
        s.firm.VatBankCode = "BBBBBGSF";
        s.firm.FirmTown = "София";
        p.messages().clear();
    }

    TemplateRegistry& templates() { return p.state().templates(); }

    // The issue window, opened by the main window's button.
    QWidget* openIssue()
    {
        click(main, "Factura");
        settle();
        return p.state().windows().find("factdds_make");
    }

    QWidget* openRegister() { return p.open("factdds_look"); }

    // Stored invoices, one row per call, fields by name.
    void addInvoice(const QString& columns, const QString& values)
    {
        p.sql("maint.db", QStringLiteral("INSERT INTO facturi (%1) VALUES (%2)").arg(columns, values));
    }

    QVector<QVector<QVariant>> rows(const QString& columns)
    {
        return p.sql("maint.db", QStringLiteral("SELECT %1 FROM facturi ORDER BY fnmb").arg(columns));
    }

    static void type(QWidget* w, const QString& name, const QString& text) { setText(w, name, text); }

    static void pressEnter(QWidget* w, const QString& name)
    {
        QWidget* c = controlWidget(w, name);
        ASSERT_NE(c, nullptr);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(c, &press);
    }

    // What the last printed page shows in a field of a copy.
    QString printed(const QString& name, int copy = 0)
    {
        if (p.printer().pages().isEmpty()) {
            ADD_FAILURE() << "Nothing printed";
            return {};
        }
        return p.printer().pages().last().field(facturaField(name, copy));
    }
};
using VatInvoiceTest = VatInvoiceFixture<EngineTest>;
