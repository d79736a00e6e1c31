// The sweep's actions of the repair windows: the electronic dossier, the
// service protocol and its browser, and the reprogramming protocol, all of
// the main window's contract.
#include "recordwindows/sweep.h"

#include "platform/ui/windowregistry.h"

namespace
{

const QString kSets = QStringLiteral("sets.db");

// The main window on contract "Фирма" of device FP1; its number.
int mainOnContract(FiscoraScene& s)
{
    const int number = addContract(s.p, QStringLiteral("Ime_Firma = 'Фирма', Number_FP = 'FP1', "
                                                       "Number_EKA = 'EKA1', mol = 'Управител'"));
    return s.p.open("Servise") ? number : 0;
}

bool mainShown(FiscoraScene& s)
{
    return mainOnContract(s) != 0;
}

// Clicks `button` of the main window; the window `name` it opened.
QWidget* openFromMain(FiscoraScene& s, const char* button, const char* name)
{
    click(s.find("Servise"), button);
    settle();
    return s.find(QString::fromLatin1(name));
}

FiscoraScene::Act clicks(const char* button, int answers = 0)
{
    return [button, answers](FiscoraScene& s) { clickWithAnswers(s, button, answers); };
}

// ---------------------------------------------------------------- dossier

// `count` lines of the contract's dossier, line i told apart by its texts.
bool dossierLines(FiscoraScene& s, int count)
{
    const int contract = mainOnContract(s);
    if (contract == 0)
        return false;
    for (int i = 1; i <= count; ++i)
        s.p.sql(kSets, QStringLiteral("INSERT INTO dosie (datain, hourin, remont, dataend, hourend, dataout,"
                                      " hourout, dognmbr) VALUES ('%1.01.2026 г.', '08:%1', 'ремонт %1',"
                                      " '%1.02.2026 г.', '09:%1', '%1.03.2026 г.', '10:%1', '%2')")
                           .arg(i, 2, 10, QLatin1Char('0'))
                           .arg(contract));
    return true;
}

// The same, the dossier opened from the main window.
bool dossierOf(FiscoraScene& s, int count)
{
    if (!dossierLines(s, count))
        return false;
    s.w = openFromMain(s, "dosie_l", "Dosie_look");
    return s.w != nullptr;
}

// Three lines, the second shown (its row clicked) with its repair retyped.
bool dossierOnSecond(FiscoraScene& s)
{
    if (!dossierOf(s, 3))
        return false;
    click(s.w, "Label1(2)");
    settle();
    setText(s.w, "remont1", "поправено");
    return text(s.w, "hourin1") == QStringLiteral("08:02");
}

// A new entry typed after the line shown: `count` lines, stepped to the
// first when `first`.
FiscoraScene::Prepare newEntry(int count, bool first)
{
    return [count, first](FiscoraScene& s) {
        if (!dossierOf(s, count))
            return false;
        if (first)
            click(s.w, "First");
        click(s.w, "AddNew");
        settle();
        setText(s.w, "remont1", "нов ремонт");
        return true;
    };
}

// ---------------------------------------------------------------- service protocols

// The intake window opened from the main window, its boxes filled.
bool typedIntake(FiscoraScene& s)
{
    s.w = openFromMain(s, "ServRun", "Serv");
    if (!s.w)
        return false;
    setText(s.w, "phone", "088 123");
    setText(s.w, "Problem", "не печата");
    return true;
}

// The same on the main window's device.
bool intake(FiscoraScene& s)
{
    return mainOnContract(s) != 0 && typedIntake(s);
}

// The same after its protocol was printed and stored, the repair typed.
bool intakePrinted(FiscoraScene& s)
{
    if (!intake(s))
        return false;
    clickWithAnswers(s, "Prints", 0);
    setText(s.w, "remont1", "сменен печатащ механизъм");
    return s.p.messages().shown().isEmpty();
}

// Five protocols of device FP1, each with its dossier line; the browser
// on the third with its repair retyped: a step that went wrong would show
// itself on the next one.
bool protocolsOnThird(FiscoraScene& s)
{
    const int contract = mainOnContract(s);
    if (contract == 0)
        return false;
    for (int i = 1; i <= 5; ++i) {
        s.p.sql("base_kasi.db", QStringLiteral("INSERT INTO Serv_Tbl (nbr, date, time, nbr_fp, firma, phone,"
                                               " Problem) VALUES (%1, '0%1.03.2026', '09:30', 'FP1',"
                                               " 'Фирма', '088 %1', 'повреда %1')")
                                    .arg(i));
        s.p.sql(kSets, QStringLiteral("INSERT INTO dosie (datain, hourin, remont, dataend, hourend, dataout,"
                                      " hourout, dognmbr, servnmbr) VALUES ('0%1.03.2026', '09:30',"
                                      " 'ремонт %1', '0%1.04.2026 г.', '11:00', '0%1.05.2026 г.', '12:00',"
                                      " '%2', '%1')")
                           .arg(i)
                           .arg(contract));
    }
    s.w = s.p.open("Serv_look");
    if (!s.w)
        return false;
    click(s.w, "Next");
    click(s.w, "Next");
    settle();
    setText(s.w, "remont1", "поправено");
    return text(s.w, "problem") == QStringLiteral("повреда 3");
}

// The intake window typed, with the protocol browser open on the third of
// the device's five protocols.
bool intakeOverBrowser(FiscoraScene& s)
{
    return protocolsOnThird(s) && typedIntake(s);
}

// ---------------------------------------------------------------- reprogramming

// The reprogramming window of the main window's device, the change typed.
bool reprogramming(FiscoraScene& s)
{
    if (mainOnContract(s) == 0)
        return false;
    s.w = openFromMain(s, "ProgrRun", "Progr");
    if (!s.w)
        return false;
    setText(s.w, "Promeni", "нов адрес на обекта");
    return true;
}

} // namespace

std::vector<SweepAction> repairActions()
{
    return {
        fiscoraAction("Dossier_Open", [](FiscoraScene& s) { return dossierLines(s, 3); },
                      [](FiscoraScene& s) { s.w = openFromMain(s, "dosie_l", "Dosie_look"); }),
        fiscoraAction("Dossier_Next", dossierOnSecond, clicks("Next")),
        fiscoraAction("Dossier_Prev", dossierOnSecond, clicks("Prev")),
        fiscoraAction("Dossier_First", dossierOnSecond, clicks("First")),
        fiscoraAction("Dossier_Last", dossierOnSecond, clicks("Last")),
        fiscoraAction("Dossier_RowClick", dossierOnSecond, clicks("Label2(3)")),
        fiscoraAction("Dossier_Save", dossierOnSecond, clicks("Update")),
        fiscoraAction("Dossier_AddSave", newEntry(3, false), clicks("Update")),
        // Ten lines from the first: the new line moves the rows' top.
        fiscoraAction("Dossier_AddSaveFromFirst", newEntry(10, true), clicks("Update")),
        fiscoraAction("Dossier_Preview", dossierOnSecond, clicks("Preview")),
        fiscoraAction("Dossier_Print", dossierOnSecond, clicks("Prints")),

        fiscoraAction("ServiceProtocol_Open", mainShown,
                      [](FiscoraScene& s) { s.w = openFromMain(s, "ServRun", "Serv"); }),
        fiscoraAction("ServiceProtocol_Print", intake, clicks("Prints")),
        fiscoraAction("ServiceProtocol_PrintOverBrowser", intakeOverBrowser, clicks("Prints")),
        fiscoraAction("ServiceProtocol_PrintAgain", intakePrinted, clicks("Prints")),
        fiscoraAction("ServiceProtocol_Save", intakePrinted, clicks("Update")),
        fiscoraAction("ServiceProtocol_Browse", intakePrinted, clicks("Preview")),

        fiscoraAction("ServiceProtocols_Next", protocolsOnThird, clicks("Next")),
        fiscoraAction("ServiceProtocols_Prev", protocolsOnThird, clicks("Prev")),
        fiscoraAction("ServiceProtocols_First", protocolsOnThird, clicks("First")),
        fiscoraAction("ServiceProtocols_Last", protocolsOnThird, clicks("Last")),
        fiscoraAction("ServiceProtocols_Save", protocolsOnThird, clicks("Update")),
        fiscoraAction("ServiceProtocols_Preview", protocolsOnThird, clicks("Preview")),
        fiscoraAction("ServiceProtocols_Print", protocolsOnThird, clicks("Prints")),

        fiscoraAction("Reprogramming_Open", mainShown,
                      [](FiscoraScene& s) { s.w = openFromMain(s, "ProgrRun", "Progr"); }),
        fiscoraAction("Reprogramming_Save", reprogramming, clicks("Update")),
        fiscoraAction(
            "Reprogramming_SaveAgain",
            [](FiscoraScene& s) {
                if (!reprogramming(s))
                    return false;
                clickWithAnswers(s, "Update", 0);
                setText(s.w, "Promeni", "нов адрес и нов управител");
                return s.p.messages().shown().isEmpty();
            },
            clicks("Update")),
    };
}
