// A contract another program removed while a window shows it: a save stores
// nothing and keeps the boxes, and a click in the client's contracts on it
// leaves the main window where it was; both say so, naming the file.
#include "support/engine.h"
#include "support/harness.h"

#include "platform/ui/windowregistry.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

QString goneText(Engine engine)
{
    return "Договорът вече не съществува " + description(engine).whereName("base_kasi.db") + ".";
}

QStringList storedContracts(TestProgram& p)
{
    QStringList rows;
    for (const auto& row : p.sql("base_kasi.db", "SELECT Number, Ime_Firma, mol FROM Kasi_all ORDER BY Number"))
        rows << row.value(0).toString() + " " + row.value(1).toString() + " " + row.value(2).toString();
    return rows;
}

struct GoneCase {
    const char* name;
    // Opens the window on contract 2 of three ("Фирма 1" .. "Фирма 3", tax
    // number 555, expired in 2005); the window typed into.
    std::function<QWidget*(TestProgram&)> open;
    // The click on contract 2 once it is gone.
    std::function<void(TestProgram&, QWidget*)> click;
};

void PrintTo(const GoneCase& c, std::ostream* os)
{
    *os << c.name;
}

QWidget* mainOnSecond(TestProgram& p)
{
    QWidget* w = p.open("Servise");
    if (!w)
        return nullptr;
    setText(w, "Search_dg", "2");
    click(w, "Search_dog");
    return w;
}

const GoneCase kCases[] = {
    {"MainWindowSave", mainOnSecond, [](TestProgram&, QWidget* w) { click(w, "Update"); }},
    {"ExpiredBrowserSave",
     [](TestProgram& p) -> QWidget* {
         QWidget* w = openExpiredBrowser(p);
         if (w)
             click(w, "Next");
         return w;
     },
     [](TestProgram&, QWidget* w) { click(w, "Update"); }},
    // The list opened from the main window, whose boxes are typed into.
    {"ClientContractsClick",
     [](TestProgram& p) -> QWidget* {
         QWidget* w = mainOnSecond(p);
         if (!w)
             return nullptr;
         click(w, "firm_dg");
         settle();
         return p.state().windows().find("spr_firm") ? w : nullptr;
     },
     [](TestProgram& p, QWidget*) {
         QWidget* list = p.state().windows().find("spr_firm");
         ASSERT_EQ(text(list, "dog_n(2)"), "2");
         click(list, "dog_n(2)");
         settle();
     }},
};

class GoneContract : public EngineCaseTest<GoneCase>
{
};

TEST_P(GoneContract, IsToldAndNothingChanges)
{
    TestProgram p;
    for (int i = 1; i <= 3; ++i)
        addContract(p, QStringLiteral("Ime_Firma = 'Фирма %1', mol = 'Старо', Dan_Number = '555', "
                                      "End_Data = '01.06.2005'")
                           .arg(i));
    QWidget* w = testCase().open(p);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(text(w, "Ime_Firma"), "Фирма 2");
    setText(w, "mol", "Набрано");

    p.sql("base_kasi.db", "DELETE FROM Kasi_all WHERE Number = 2"); // another program
    const QStringList stored = storedContracts(p);
    p.messages().clear();
    testCase().click(p, w);

    EXPECT_EQ(p.messages().shown(), QStringList{goneText(engine())});
    EXPECT_EQ(storedContracts(p), stored);
    EXPECT_EQ(text(w, "Number"), "2");
    EXPECT_EQ(text(w, "Ime_Firma"), "Фирма 2");
    EXPECT_EQ(text(w, "mol"), "Набрано");
}

FZ_CASE_ON_BOTH_ENGINES(MainWindowSave, GoneContract, kCases[0]);
FZ_CASE_ON_BOTH_ENGINES(ExpiredBrowserSave, GoneContract, kCases[1]);
FZ_CASE_ON_BOTH_ENGINES(ClientContractsClick, GoneContract, kCases[2]);

} // namespace
