#include "recordwindows/recordwindows.h"
#include "support/harness.h"

#include "invoices/vat/factura_dds.h"

#include <gtest/gtest.h>

namespace
{

// The last printed page's field, or a failure when nothing was printed
// since `pagesBefore`.
QString printedField(TestProgram& p, qsizetype pagesBefore, const QString& field)
{
    const auto& pages = p.printer().pages();
    if (pages.size() != pagesBefore + 1) {
        ADD_FAILURE() << "printed " << pages.size() - pagesBefore << " pages, not one";
        return {};
    }
    return pages.last().field(field);
}

// The VAT-invoice register: invoices 1..4 to "Фирма 1" .. "Фирма 4", told
// apart by their number; the save is the print that stores the invoice
// (the box "mol1").
class VatRegister : public RecordWindowOf<TestProgram>
{
public:
    VatRegister() : RecordWindowOf(QStringLiteral("maint.db")) {}

    bool openOnSecond() override
    {
        for (int i = 1; i <= 4; ++i)
            p_.sql(file_, QStringLiteral("INSERT INTO facturi (fnmb, data, firma, mol, ime1, kol1, edpr1, broi1, nar1)"
                                         " VALUES (%1, '0%1.02.2005', 'Фирма %1', 'Старо %1', 'Услуга', '1',"
                                         " '%1,00', 1, 0)")
                              .arg(i));
        w_ = p_.open("factdds_look");
        if (!w_)
            return false;
        click(w_, "First");
        click(w_, "Next");
        return true;
    }
    int shown() override { return text(w_, "fnmb").right(1).toInt(); }
    std::vector<Step> steps() override
    {
        std::vector<Step> all;
        for (const char* button : {"Next", "Prev", "First", "Last"})
            all.push_back({QString::fromLatin1(button), [this, button] { click(w_, button); }});
        all.push_back({"FindNext", [this] { click(w_, "FindNext"); }, [this] { setText(w_, "Find", "Фирма 4"); }});
        all.push_back(
            {"FindPrevious", [this] { click(w_, "FindPrevious"); }, [this] { setText(w_, "Find", "Фирма 1"); }});
        return all;
    }
    void save(const QString& text) override
    {
        setText(w_, "mol1", text);
        const qsizetype pages = p_.printer().pages().size();
        click(w_, "print");
        // The page is the invoice shown.
        EXPECT_EQ(printedField(p_, pages, facturaField("fnmb1", 0)), ::text(w_, "fnmb"));
    }
    std::optional<QString> stored(int record) override { return storedText("facturi", "mol", "fnmb", record); }
};

// The plain-invoice register: the same over base_kasi.db facturi, the
// number shown with zeros in front; the save is the print (the box "mol").
class PlainRegister : public RecordWindowOf<TestProgram>
{
public:
    PlainRegister() : RecordWindowOf(QStringLiteral("base_kasi.db")) {}

    bool openOnSecond() override
    {
        for (int i = 1; i <= 4; ++i)
            p_.sql(file_, QStringLiteral("INSERT INTO facturi (fnmb, data, firma, mol, ime1, alll, slov1)"
                                         " VALUES (%1, '0%1.02.2005', 'Фирма %1', 'Старо %1', 'Услуга', '%1,00 ',"
                                         " 'думи')")
                              .arg(i));
        w_ = p_.open("fact_look");
        if (!w_)
            return false;
        click(w_, "First");
        click(w_, "Next");
        return true;
    }
    int shown() override { return text(w_, "fnmb").toInt(); }
    std::vector<Step> steps() override
    {
        std::vector<Step> all;
        for (const char* button : {"Next", "Prev", "First", "Last"})
            all.push_back({QString::fromLatin1(button), [this, button] { click(w_, button); }});
        all.push_back({"FindNext", [this] { click(w_, "FindNext"); }, [this] { setText(w_, "Find", "Фирма 4"); }});
        all.push_back(
            {"FindPrevious", [this] { click(w_, "FindPrevious"); }, [this] { setText(w_, "Find", "Фирма 1"); }});
        return all;
    }
    void save(const QString& text) override
    {
        setText(w_, "mol", text);
        const qsizetype pages = p_.printer().pages().size();
        click(w_, "print");
        EXPECT_EQ(printedField(p_, pages, "fnmb1"), QString::number(shown()));
    }
    std::optional<QString> stored(int record) override { return storedText("facturi", "mol", "fnmb", record); }
};

// A list editor: rows 1..4 of its table. A list of two fields tells its rows
// apart by the first ("Запис i") and saves into the second; the technicians'
// list has one box, so the row shown is the one whose stored name it holds.
struct ListDesign {
    const char* editor;
    const char* file;
    const char* table;
    const char* savedField;
    const char* savedBox;
    const char* idBox; // nullptr: the saved box tells the rows apart
    const char* idField;
};

class ListWindow : public RecordWindowOf<TestProgram>
{
public:
    explicit ListWindow(const ListDesign& d) : RecordWindowOf(QString::fromLatin1(d.file)), d_(d) {}

    bool openOnSecond() override
    {
        for (int i = 1; i <= 4; ++i) {
            QStringList fields{d_.savedField};
            QStringList values{quoted(QStringLiteral("Старо %1").arg(i))};
            if (d_.idField) {
                fields << d_.idField;
                values << quoted(QStringLiteral("Запис %1").arg(i));
            }
            if (QString::fromLatin1(d_.file) == QLatin1String("list.db")) {
                fields << "svid_data";
                values << "'01.02.2005'";
            }
            p_.sql(file_, QStringLiteral("INSERT INTO %1 (id, %2) VALUES (%3, %4)")
                              .arg(d_.table, fields.join(", "))
                              .arg(i)
                              .arg(values.join(", ")));
        }
        w_ = p_.open(d_.editor);
        if (!w_)
            return false;
        click(w_, "First");
        click(w_, "Next");
        return true;
    }
    int shown() override
    {
        if (d_.idBox)
            return text(w_, d_.idBox).remove(QStringLiteral("Запис ")).toInt();
        const QString box = text(w_, d_.savedBox);
        for (int i = 1; i <= 4; ++i)
            if (stored(i) == box)
                return i;
        return 0;
    }
    std::vector<Step> steps() override
    {
        std::vector<Step> all;
        for (const char* button : {"Next", "Prev", "First", "Last"})
            all.push_back({QString::fromLatin1(button), [this, button] { click(w_, button); }});
        return all;
    }
    void save(const QString& text) override
    {
        setText(w_, d_.savedBox, text);
        clickAnswering(p_.messages(), w_, "Update", true);
    }
    std::optional<QString> stored(int record) override
    {
        return storedText(d_.table, d_.savedField, "id", record);
    }
    bool deleteShown() override
    {
        clickAnswering(p_.messages(), w_, "deleter", true);
        return true;
    }

private:
    ListDesign d_;
};

const ListDesign kLists[] = {
    {"edit_fu", "list.db", "models", "svid_nmb", "sv_nmb", "model", "model"},
    {"edit_tdd", "dann.db", "models", "svid_nmb", "sv_nmb", "model", "model"},
    {"edit_tech", "dann.db", "serv", "serv", "model", nullptr, nullptr},
};

} // namespace

std::vector<RecordWindowCase> invoiceAndListWindows()
{
    std::vector<RecordWindowCase> all{
        {"VatInvoiceRegister", [] { return std::make_unique<VatRegister>(); }},
        {"PlainInvoiceRegister", [] { return std::make_unique<PlainRegister>(); }},
    };
    for (const ListDesign& d : kLists)
        all.push_back({d.editor, [&d] { return std::make_unique<ListWindow>(d); }});
    return all;
}
