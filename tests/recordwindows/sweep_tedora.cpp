// The sweep's actions of Tedora: the firm's data on the main window, the
// report entry window, the period window and the records window before
// FISKAL.SER.
#include "recordwindows/recordwindows.h"
#include "recordwindows/sweep.h"

#include "platform/ui/windowregistry.h"

#include <QComboBox>

#include <gtest/gtest.h>
#include <QPointer>

namespace
{

TedoraScene::Act clicks(const char* button, int answers = 0)
{
    return [button, answers](TedoraScene& s) { clickWithAnswers(s, button, answers); };
}

// Types report i into the entry window's boxes, logged in March 2004.
void typeReport(QWidget* w, int i)
{
    for (const auto& [box, text] : reportBoxTexts(i, QStringLiteral("0%1.03.2004").arg(i)))
        if (w->findChild<QWidget*>(box))
            setText(w, box, text);
}

// Reports 1..4 stored through the entry window, which then shows the second
// with its manager typed anew.
bool entryOnSecond(TedoraScene& s)
{
    s.w = s.p.open("svidMake");
    if (!s.w)
        return false;
    for (int i = 1; i <= 4; ++i) {
        click(s.w, "AddNew");
        typeReport(s.w, i);
        s.p.messages().answer(true);
        click(s.w, "Update");
        settle();
    }
    // The four saves' questions, and nothing else.
    EXPECT_EQ(s.p.messages().shown().size(), 4);
    s.p.messages().clear();
    click(s.w, "First");
    click(s.w, "Next");
    settle();
    setText(s.w, "mol1", "Ново");
    EXPECT_EQ(s.p.messages().shown(), QStringList{});
    EXPECT_EQ(text(s.w, "firma").trimmed(), QStringLiteral("Фирма 2"));
    return s.p.messages().shown().isEmpty() && text(s.w, "firma").trimmed() == QStringLiteral("Фирма 2");
}

// The same with the entry window on a new report typed in full.
bool entryAdding(TedoraScene& s)
{
    if (!entryOnSecond(s))
        return false;
    click(s.w, "AddNew");
    typeReport(s.w, 5);
    return true;
}

// The period window with March 2004 typed; the entry window, which stored
// the reports, is closed.
bool periodTyped(TedoraScene& s, const QString& from, const QString& to)
{
    if (!entryOnSecond(s))
        return false;
    click(s.w, "Exits");
    settle();
    s.w = s.p.open("maint1");
    if (!s.w)
        return false;
    setText(s.w, "spr1", from);
    setText(s.w, "spr2", to);
    return true;
}

// The records window of March 2004 on its second record, manager typed anew.
bool recordsOnSecond(TedoraScene& s)
{
    if (!periodTyped(s, "01.03.2004", "31.03.2004"))
        return false;
    click(s.w, "Spravka");
    settle();
    s.w = s.find("svidGen");
    if (!s.w)
        return false;
    click(s.w, "First");
    click(s.w, "Next");
    settle();
    setText(s.w, "mol1", "Ново");
    return s.p.messages().shown().isEmpty() && text(s.w, "firma").trimmed() == QStringLiteral("Фирма 2");
}


// Tedora's main window with the firm's name and phone typed anew.
bool mainTyped(TedoraScene& s)
{
    s.p.sql("dann.db", "INSERT INTO serv (serv) VALUES ('Петър'), ('Иван')");
    s.w = s.p.open("Servise");
    if (!s.w)
        return false;
    setText(s.w, "Ime_Firma", "Сервиз Нов");
    setText(s.w, "Phone", "02 123");
    return true;
}

} // namespace

std::vector<SweepAction> tedoraActions()
{
    std::vector<SweepAction> all = {
        tedoraAction("TedoraMain_Save", mainTyped, clicks("Update")),
        // Reads the technicians anew.
        tedoraAction("TedoraMain_Refresh", mainTyped, clicks("Refr")),
    };
    all.push_back(tedoraAction("TedoraEntry_Next", entryOnSecond, clicks("Next")));
    all.push_back(tedoraAction("TedoraEntry_Prev", entryOnSecond, clicks("Prev")));
    all.push_back(tedoraAction("TedoraEntry_First", entryOnSecond, clicks("First")));
    all.push_back(tedoraAction("TedoraEntry_Last", entryOnSecond, clicks("Last")));
    all.push_back(tedoraAction("TedoraEntry_Save", entryOnSecond, clicks("Update", 1)));
    all.push_back(tedoraAction("TedoraEntry_Add", entryAdding, clicks("Update", 1)));
    all.push_back(tedoraAction("TedoraEntry_Delete", entryOnSecond, clicks("deleter", 1)));
    all.push_back(tedoraAction(
        "TedoraPeriod_EmptyFile", [](TedoraScene& s) { return periodTyped(s, "01.05.2004", "31.05.2004"); },
        clicks("Spravka")));
    all.push_back(tedoraAction(
        "TedoraPeriod_Records", [](TedoraScene& s) { return periodTyped(s, "01.03.2004", "31.03.2004"); },
        clicks("Spravka")));
    all.push_back(tedoraAction("TedoraRecords_Next", recordsOnSecond, clicks("Next")));
    all.push_back(tedoraAction("TedoraRecords_Prev", recordsOnSecond, clicks("Prev")));
    all.push_back(tedoraAction("TedoraRecords_First", recordsOnSecond, clicks("First")));
    all.push_back(tedoraAction("TedoraRecords_Last", recordsOnSecond, clicks("Last")));
    all.push_back(tedoraAction("TedoraRecords_Save", recordsOnSecond, clicks("Update", 1)));
    all.push_back(tedoraAction("TedoraRecords_Delete", recordsOnSecond, clicks("deleter", 1)));
    all.push_back(tedoraAction("TedoraRecords_WriteFile", recordsOnSecond, clicks("file_gen")));
    return all;
}
