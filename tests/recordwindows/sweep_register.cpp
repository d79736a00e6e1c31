// The sweep's actions of Fiscora's register: the main window, the
// expired-contracts browser and the client's contracts.
#include "recordwindows/recordwindows.h"
#include "recordwindows/sweep.h"

#include "platform/ui/windowregistry.h"

namespace
{

// Contract i of `count`: its own firm and mol, a device number shared by
// contracts 1 and 2 and one dossier line, so every counter of the contract
// shown (devices, repairs, client's devices) reads a value a failed read
// would not give. One statement per file keeps the fixture quick.
void addContracts(TestProgram& p, int count, const QString& endDate, const QString& taxNumber = {})
{
    const QString tax = taxNumber.isEmpty() ? QStringLiteral("'100' || i") : quoted(taxNumber);
    p.sql(QStringLiteral("base_kasi.db"),
          QStringLiteral("INSERT INTO Kasi_all (Ime_Firma, mol, End_Data, Dan_Number, Number_EKA) "
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                         "SELECT 'Фирма ' || i, 'Старо ' || i, %2, %3, 'ЕКА' || CASE WHEN i < 2 THEN 2 ELSE i END FROM n")
              .arg(count)
              .arg(quoted(endDate), tax));
    p.sql(QStringLiteral("sets.db"),
          QStringLiteral("INSERT INTO dosie (datain, remont, dognmbr) "
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                         "SELECT '01.02.2026', 'Ремонт', i FROM n")
              .arg(count));
}

// Five contracts, valid until 2030, the main window on the third: a step
// whose record set did not return to the contract shown lands elsewhere
// when clicked again, whichever way it goes.
bool mainOnThird(FiscoraScene& s)
{
    addContracts(s.p, 5, QStringLiteral("01.01.2030"));
    s.w = s.p.open("Servise");
    if (!s.w)
        return false;
    setText(s.w, "Search_dg", "3");
    click(s.w, "Search_dog");
    settle();
    return text(s.w, "Ime_Firma") == QStringLiteral("Фирма 3");
}

// The same with a box changed, as a user types before a save or a step.
bool mainOnThirdTyped(FiscoraScene& s)
{
    if (!mainOnThird(s))
        return false;
    setText(s.w, "mol", "Ново");
    return true;
}

// The same with `text` typed into the box `box` as well.
FiscoraScene::Prepare mainTyping(const char* box, const char* text)
{
    return [box, text](FiscoraScene& s) {
        if (!mainOnThirdTyped(s))
            return false;
        setText(s.w, box, QString::fromUtf8(text));
        return true;
    };
}

FiscoraScene::Act clicks(const char* button)
{
    return [button](FiscoraScene& s) {
        click(s.w, button);
        settle();
    };
}

void bringForward(FiscoraScene& s, QWidget* w)
{
    s.p.state().windows().bringForward(qobject_cast<WorkingWindow*>(w));
    settle();
}

// The scene's window made active again, after the about box (whose
// activation reads nothing) was: a click that can be made again.
FiscoraScene::Act activates()
{
    return [](FiscoraScene& s) {
        bringForward(s, s.find("frmAbout"));
        bringForward(s, s.w);
    };
}

// The about box opened beside the scene's window, which is active again.
bool withAboutBox(FiscoraScene& s)
{
    QWidget* about = s.p.open("frmAbout");
    if (!about)
        return false;
    bringForward(s, about);
    bringForward(s, s.w);
    return true;
}

// The expired-contracts browser, opened by the reports panel's list of the
// contracts expired in 2005, on the second of four with "mol" typed.
bool expiredOnSecondTyped(FiscoraScene& s)
{
    addContracts(s.p, 4, QStringLiteral("01.06.2005"));
    s.w = openExpiredBrowser(s.p);
    if (!s.w)
        return false;
    click(s.w, "Next");
    settle();
    if (text(s.w, "Ime_Firma") != QStringLiteral("Фирма 2"))
        return false;
    setText(s.w, "mol", "Ново");
    return true;
}

// The same with the client's contracts open from the browser (the four
// share a client), the browser active again.
bool expiredOverClientContracts(FiscoraScene& s)
{
    addContracts(s.p, 4, QStringLiteral("01.06.2005"), QStringLiteral("555"));
    // The client's contracts are read through the main window's set.
    if (!s.p.open("Servise") || !(s.w = openExpiredBrowser(s.p)))
        return false;
    click(s.w, "Next");
    settle();
    click(s.w, "firm_dg");
    settle();
    if (!s.find("spr_firm"))
        return false;
    bringForward(s, s.w);
    setText(s.w, "mol", "Ново");
    return text(s.w, "Ime_Firma") == QStringLiteral("Фирма 2");
}

// The client's contracts: thirteen contracts of one client, a page of
// twelve, opened from the main window on the last contract.
bool clientContracts(FiscoraScene& s)
{
    addContracts(s.p, 13, QStringLiteral("01.01.2030"), QStringLiteral("555"));
    QWidget* main = s.p.open("Servise");
    if (!main)
        return false;
    click(main, "firm_dg");
    settle();
    s.w = s.find("spr_firm");
    return s.w && text(s.w, "dog_n(1)") == QStringLiteral("1");
}

// The same on its second page (contracts 2 to 13), from where every step
// moves.
bool clientContractsOnSecondPage(FiscoraScene& s)
{
    if (!clientContracts(s))
        return false;
    click(s.w, "Next");
    settle();
    return text(s.w, "dog_n(1)") == QStringLiteral("2");
}

} // namespace

std::vector<SweepAction> registerActions()
{
    return {
        fiscoraAction("MainWindow_Next", mainOnThirdTyped, clicks("Next")),
        fiscoraAction("MainWindow_Prev", mainOnThirdTyped, clicks("Prev")),
        fiscoraAction("MainWindow_First", mainOnThirdTyped, clicks("First")),
        fiscoraAction("MainWindow_Last", mainOnThirdTyped, clicks("Last")),
        fiscoraAction("MainWindow_Refresh", mainOnThirdTyped, clicks("Refr")),
        fiscoraAction("MainWindow_FindNext", mainTyping("Find", "Фирма 5"), clicks("FindNext")),
        fiscoraAction("MainWindow_FindPrevious", mainTyping("Find", "Фирма 1"), clicks("FindPrevious")),
        fiscoraAction("MainWindow_Jump", mainTyping("Search_dg", "5"), clicks("Search_dog")),
        fiscoraAction(
            "MainWindow_Activate",
            [](FiscoraScene& s) {
                if (!mainOnThird(s) || !withAboutBox(s))
                    return false;
                setText(s.w, "mol", "Ново");
                return true;
            },
            activates()),
        fiscoraAction("MainWindow_Save", mainOnThirdTyped, clicks("Update")),
        fiscoraAction("MainWindow_Add", mainOnThirdTyped, clicks("AddNew")),
        fiscoraAction("MainWindow_Copy", mainOnThirdTyped, clicks("Duplicate")),
        // The three print buttons print the boxes as they stand and read no
        // data file: nothing to sweep.

        fiscoraAction("ExpiredBrowser_Next", expiredOnSecondTyped, clicks("Next")),
        fiscoraAction("ExpiredBrowser_Prev", expiredOnSecondTyped, clicks("Prev")),
        fiscoraAction("ExpiredBrowser_First", expiredOnSecondTyped, clicks("First")),
        fiscoraAction("ExpiredBrowser_Last", expiredOnSecondTyped, clicks("Last")),
        fiscoraAction("ExpiredBrowser_Save", expiredOnSecondTyped, clicks("Update")),
        fiscoraAction("ExpiredBrowser_SaveOverClientContracts", expiredOverClientContracts, clicks("Update")),

        fiscoraAction("ClientContracts_Next", clientContracts, clicks("Next")),
        fiscoraAction("ClientContracts_Prev", clientContractsOnSecondPage, clicks("Prev")),
        fiscoraAction("ClientContracts_First", clientContractsOnSecondPage, clicks("First")),
        fiscoraAction("ClientContracts_Last", clientContracts, clicks("Last")),
        fiscoraAction("ClientContracts_RowClick", clientContractsOnSecondPage, clicks("dog_n(3)")),
        fiscoraAction(
            "ClientContracts_Activate",
            [](FiscoraScene& s) { return clientContractsOnSecondPage(s) && withAboutBox(s); },
            activates()),
    };
}
