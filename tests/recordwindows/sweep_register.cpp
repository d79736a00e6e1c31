// The sweep's actions of Fiscora's register: the main window, the
// expired-contracts browser and the client's contracts.
#include "recordwindows/sweep.h"

namespace
{

// Four contracts, valid until 2030, the main window on the second with a
// search text typed.
bool mainOnSecond(FiscoraScene& s)
{
    for (int i = 1; i <= 4; ++i)
        addContract(s.p, QStringLiteral("Ime_Firma = 'Фирма %1', mol = 'Старо %1', End_Data = '01.01.2030', "
                                        "Dan_Number = '100%1'")
                             .arg(i));
    s.w = s.p.open("Servise");
    if (!s.w)
        return false;
    setText(s.w, "Search_dg", "2");
    click(s.w, "Search_dog");
    settle();
    return text(s.w, "Ime_Firma") == QStringLiteral("Фирма 2");
}

// The same with a box changed, as a user types before a save or a step.
bool mainOnSecondTyped(FiscoraScene& s)
{
    if (!mainOnSecond(s))
        return false;
    setText(s.w, "mol", "Ново");
    return true;
}

FiscoraScene::Act clicks(const char* button)
{
    return [button](FiscoraScene& s) {
        click(s.w, button);
        settle();
    };
}

} // namespace

std::vector<SweepAction> registerActions()
{
    return {
        fiscoraAction("MainWindow_Next", mainOnSecondTyped, clicks("Next")),
        fiscoraAction("MainWindow_Prev", mainOnSecondTyped, clicks("Prev")),
        fiscoraAction("MainWindow_First", mainOnSecondTyped, clicks("First")),
        fiscoraAction("MainWindow_Last", mainOnSecondTyped, clicks("Last")),
        fiscoraAction("MainWindow_Refresh", mainOnSecondTyped, clicks("Refr")),
        fiscoraAction(
            "MainWindow_FindNext",
            [](FiscoraScene& s) {
                if (!mainOnSecondTyped(s))
                    return false;
                setText(s.w, "Find", "Фирма 4");
                return true;
            },
            clicks("FindNext")),
        fiscoraAction(
            "MainWindow_Jump",
            [](FiscoraScene& s) {
                if (!mainOnSecondTyped(s))
                    return false;
                setText(s.w, "Search_dg", "3");
                return true;
            },
            clicks("Search_dog")),
        fiscoraAction("MainWindow_Save", mainOnSecondTyped, clicks("Update")),
        fiscoraAction("MainWindow_Add", mainOnSecondTyped, clicks("AddNew")),
        fiscoraAction("MainWindow_Copy", mainOnSecondTyped, clicks("Duplicate")),
    };
}
