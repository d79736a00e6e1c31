#include "recordwindows/recordwindows.h"
#include "support/harness.h"

#include "invoices/vat/factura_dds.h"

#include <gtest/gtest.h>

namespace
{

// A window with First, Prev, Next and Last over the records of `file`.
class MovingWindow : public RecordWindowOf<TestProgram>
{
public:
    using RecordWindowOf::RecordWindowOf;

protected:
    // Opens the window, and shows the first record and then the second.
    bool openShowingSecond(const char* window)
    {
        w_ = p_.open(window);
        if (!w_)
            return false;
        click(w_, "First");
        click(w_, "Next");
        return true;
    }
    std::vector<Step> moves()
    {
        std::vector<Step> all;
        for (const char* button : {"Next", "Prev", "First", "Last"})
            all.push_back({QString::fromLatin1(button), [this, button] { click(w_, button); }});
        return all;
    }
};

// An invoice register: invoices 1..4 to "Фирма 1" .. "Фирма 4", told apart
// by their number (its last figure); the save is the print that stores the
// invoice (the box of the field "mol") and prints it.
struct RegisterDesign {
    const char* window;
    const char* file;
    const char* savedBox;
    const char* lineColumns; // what makes the invoice printable
    const char* lineValues;  // "%1" is the invoice's number
    // The page's invoice number: its field, and whether it carries the
    // number as the window shows it (or as a plain number).
    QString printedNumber;
    bool printsAsShown;
};

class InvoiceRegister : public MovingWindow
{
public:
    explicit InvoiceRegister(const RegisterDesign& d) : MovingWindow(QString::fromLatin1(d.file)), d_(d) {}

    bool openOnSecond() override
    {
        for (int i = 1; i <= 4; ++i)
            p_.sql(file_, QStringLiteral("INSERT INTO facturi (fnmb, data, firma, mol, ime1, %1)"
                                         " VALUES (%2, '0%2.02.2005', 'Фирма %2', 'Старо %2', 'Услуга', %3)")
                              .arg(QString::fromLatin1(d_.lineColumns))
                              .arg(i)
                              .arg(QString::fromLatin1(d_.lineValues).arg(i)));
        return openShowingSecond(d_.window);
    }
    int shown() override { return text(w_, "fnmb").right(1).toInt(); }
    std::vector<Step> steps() override
    {
        std::vector<Step> all = moves();
        all.push_back(
            {"FindNext", [this] { click(w_, "FindNext"); }, [this] { setText(w_, "Find", "Фирма 4"); }});
        all.push_back({"FindPrevious", [this] { click(w_, "FindPrevious"); },
                       [this] { setText(w_, "Find", "Фирма 1"); }});
        return all;
    }
    void save(const QString& typed) override
    {
        setText(w_, d_.savedBox, typed);
        const qsizetype before = p_.printer().pages().size();
        const qsizetype told = p_.messages().shown().size();
        click(w_, "print");
        // The page is the invoice shown; a print that said it stored
        // nothing, or could not tell, prints nothing.
        const auto& pages = p_.printer().pages();
        if (pages.size() == before && p_.messages().shown().size() > told)
            return;
        ASSERT_EQ(pages.size(), before + 1);
        EXPECT_EQ(pages.last().field(d_.printedNumber),
                  d_.printsAsShown ? text(w_, "fnmb") : QString::number(shown()));
    }
    std::optional<QString> stored(int record) override
    {
        return storedText("facturi", "mol", "fnmb", record);
    }
    void storeElsewhere(int record, const QString& text) override
    {
        storeText("facturi", "mol", "fnmb", record, text);
    }

private:
    RegisterDesign d_;
};

const RegisterDesign kRegisters[] = {
    {"factdds_look", "maint.db", "mol1", "kol1, edpr1, broi1, nar1", "'1', '%1,00', 1, 0",
     facturaField("fnmb1", 0), true},
    {"fact_look", "base_kasi.db", "mol", "alll, slov1", "'%1,00 ', 'думи'", "fnmb1", false},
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

class ListWindow : public MovingWindow
{
public:
    explicit ListWindow(const ListDesign& d) : MovingWindow(QString::fromLatin1(d.file)), d_(d) {}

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
        return openShowingSecond(d_.editor);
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
    std::vector<Step> steps() override { return moves(); }
    void save(const QString& text) override
    {
        setText(w_, d_.savedBox, text);
        clickAnswering(p_.messages(), w_, "Update", true);
    }
    std::optional<QString> stored(int record) override
    {
        return storedText(d_.table, d_.savedField, "id", record);
    }
    void storeElsewhere(int record, const QString& text) override
    {
        storeText(d_.table, d_.savedField, "id", record, text);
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
    std::vector<RecordWindowCase> all;
    for (const RegisterDesign& d : kRegisters)
        all.push_back({d.window, [&d] { return std::make_unique<InvoiceRegister>(d); }});
    for (const ListDesign& d : kLists)
        all.push_back({d.editor, [&d] { return std::make_unique<ListWindow>(d); }});
    return all;
}
