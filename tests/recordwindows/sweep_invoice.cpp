// The sweep's actions of the invoices: the VAT invoice and the plain invoice,
// their first print (which stores the invoice) and a later print of the same
// opening, and their registers' steps, searches and print-and-save.
#include "recordwindows/sweep.h"

#include "platform/ui/windowregistry.h"

#include <QApplication>
#include <QKeyEvent>

namespace
{

void pressEnter(QWidget* w, const char* box)
{
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(controlWidget(w, box), &key);
}

// The main window on contract 17, whose client the issue windows take.
bool mainOnContract(FiscoraScene& s)
{
    addContract(s.p, "Ime_Firma = 'Алфа ООД', Dan_Number = '1234567890', mol = 'Иван Петров', "
                     "Adres_Firma = 'София'",
                17);
    return s.p.open("Servise") != nullptr;
}

FiscoraScene::Act clicks(const char* button, int answers = 0)
{
    return [button, answers](FiscoraScene& s) { clickWithAnswers(s, button, answers); };
}

// The VAT issue window with a line typed and worked out (Enter in its price),
// as a user prepares the first print.
bool vatIssueTyped(FiscoraScene& s)
{
    s.p.sql("maint.db", "INSERT INTO facturi (fnmb, firma) VALUES (41, 'Стара')");
    if (!mainOnContract(s))
        return false;
    click(s.p.state().mainWindow(), "Factura");
    settle();
    s.w = s.find("factdds_make");
    if (!s.w)
        return false;
    setText(s.w, "firma1", "Бета ООД");
    setText(s.w, "ime1(0)", "Услуга");
    setText(s.w, "edpr1(0)", "10");
    pressEnter(s.w, "edpr1(0)");
    return text(s.w, "Label24") != "";
}

// The same after its first print, with the price changed for a later one.
bool vatIssuePrinted(FiscoraScene& s)
{
    if (!vatIssueTyped(s))
        return false;
    click(s.w, "print");
    settle();
    setText(s.w, "ime1(0)", "Ремонт");
    setText(s.w, "edpr1(0)", "20");
    pressEnter(s.w, "edpr1(0)");
    return s.p.messages().shown().isEmpty() && s.p.printer().pages().size() == 1;
}

// The plain issue window with its total typed and spelt (Enter in it).
bool plainIssueTyped(FiscoraScene& s)
{
    s.p.sql("base_kasi.db", "INSERT INTO facturi (fnmb, firma) VALUES (41, 'Стара')");
    if (!mainOnContract(s))
        return false;
    s.w = s.p.open("fact_make");
    if (!s.w)
        return false;
    setText(s.w, "firma", "Бета ООД");
    setText(s.w, "ime1", "Услуга");
    setText(s.w, "alll", "12,50");
    pressEnter(s.w, "alll");
    return text(s.w, "slov1") != "";
}

bool plainIssuePrinted(FiscoraScene& s)
{
    if (!plainIssueTyped(s))
        return false;
    click(s.w, "print");
    settle();
    setText(s.w, "ime1", "Ремонт");
    setText(s.w, "alll", "20");
    pressEnter(s.w, "alll");
    return s.p.messages().shown().isEmpty() && s.p.printer().pages().size() == 1;
}

// The issue window typed as for its first print, with its register
// (`window`) open beside it.
template <bool (*typed)(FiscoraScene&)> bool issueOverRegister(FiscoraScene& s, const char* window)
{
    if (!typed(s))
        return false;
    QWidget* issue = s.w;
    if (!s.p.open(QString::fromLatin1(window)))
        return false;
    s.w = issue;
    return true;
}

// A register of four invoices to "Фирма 1" .. "Фирма 4", on the second, with
// its recipient's manager typed anew.
struct Register {
    const char* window;
    const char* file;
    const char* lineColumns;
    const char* lineValues; // "%1": the invoice's number
    const char* typedBox;
    const char* enterBox; // Enter there works the totals out, as before a print
};
const Register kVat{"factdds_look", "maint.db", "kol1, edpr1, broi1, nar1", "'1', '%1,00', 1, 0", "mol1", "edpr1(0)"};
const Register kPlain{"fact_look", "base_kasi.db", "alll, slov1", "'%1,00 ', 'думи'", "mol", "alll"};

FiscoraScene::Prepare registerOnSecond(const Register& r, const char* find = nullptr)
{
    return [&r, find](FiscoraScene& s) {
        for (int i = 1; i <= 4; ++i)
            s.p.sql(r.file, QStringLiteral("INSERT INTO facturi (fnmb, data, firma, mol, ime1, %1)"
                                           " VALUES (%2, '0%2.02.2005', 'Фирма %2', 'Старо %2', 'Услуга', %3)")
                                .arg(QString::fromLatin1(r.lineColumns))
                                .arg(i)
                                .arg(QString::fromLatin1(r.lineValues).arg(i)));
        s.w = s.p.open(r.window);
        if (!s.w)
            return false;
        click(s.w, "First");
        click(s.w, "Next");
        settle();
        setText(s.w, r.typedBox, "Ново");
        pressEnter(s.w, r.enterBox);
        if (find)
            setText(s.w, "Find", QString::fromUtf8(find));
        return text(s.w, "fnmb").endsWith('2');
    };
}

void addRegisterRows(std::vector<SweepAction>& all, const Register& r, const char* prefix)
{
    const auto name = [prefix](const char* action) {
        // The names live as long as the test program.
        static std::vector<std::string> names;
        names.push_back(std::string(prefix) + "_" + action);
        return names.back().c_str();
    };
    // A step reads every field of the invoice, one read each, so each step
    // row sweeps some 80 to 150 calls: First, Last and the backward search
    // take the same path as Next, Prev and the forward search, and are left
    // out to keep the sweep's time.
    for (const char* step : {"Next", "Prev"})
        all.push_back(fiscoraAction(name(step), registerOnSecond(r), clicks(step)));
    all.push_back(fiscoraAction(name("FindNext"), registerOnSecond(r, "Фирма 4"), clicks("FindNext")));
    all.push_back(fiscoraAction(name("Print"), registerOnSecond(r), clicks("print")));
}

} // namespace

std::vector<SweepAction> invoiceActions()
{
    std::vector<SweepAction> all = {
        fiscoraAction("VatInvoice_FirstPrint", vatIssueTyped, clicks("print")),
        fiscoraAction("VatInvoice_LaterPrint", vatIssuePrinted, clicks("print")),
        fiscoraAction("PlainInvoice_FirstPrint", plainIssueTyped, clicks("print")),
        // The first prints with their registers open: a print that fails
        // leaves each register as it was.
        fiscoraAction("VatInvoice_FirstPrintOverRegister",
                      [](FiscoraScene& s) { return issueOverRegister<vatIssueTyped>(s, "factdds_look"); },
                      clicks("print")),
        fiscoraAction("PlainInvoice_FirstPrintOverRegister",
                      [](FiscoraScene& s) { return issueOverRegister<plainIssueTyped>(s, "fact_look"); },
                      clicks("print")),
        fiscoraAction("PlainInvoice_LaterPrint", plainIssuePrinted, clicks("print")),
    };
    addRegisterRows(all, kVat, "VatRegister");
    addRegisterRows(all, kPlain, "PlainRegister");
    // The plain register's preview asks first whether the invoice is still
    // there (the VAT register's reads nothing).
    all.push_back(fiscoraAction("PlainRegister_Preview", registerOnSecond(kPlain), clicks("Preview")));
    return all;
}
