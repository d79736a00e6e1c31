#pragma once

// What the tests of two copies share: copy A's window and the stored rows.

#include "secondcopy.h"
#include "support/harness.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <iostream>

inline const QString kBase = QStringLiteral("base_kasi.db");
// The question of a save over a record changed elsewhere after it was shown.
inline const QString kChanged = QStringLiteral(
    "Записът е променен от друго работно място, след като е показан тук. Да се запише ли върху промените му?");

// A field of a stored contract as text; "<no row>" when it is not there.
inline QString stored(TestProgram& p, int number, const QString& field)
{
    const auto rows =
        p.sql(kBase, QStringLiteral("SELECT %1 FROM Kasi_all WHERE Number = %2").arg(field).arg(number));
    return rows.isEmpty() ? QStringLiteral("<no row>") : rows.first().first().toString();
}

// The number jump of a main window.
inline void jumpTo(QWidget* w, int number)
{
    setText(w, QStringLiteral("Search_dg"), QString::number(number));
    click(w, QStringLiteral("Search_dog"));
}

// The box whose text a search button of a main window looks for: the
// number for the number jump, the text for the others.
inline QString searchBox(const QString& button)
{
    return button == QLatin1String("Search_dog") ? QStringLiteral("Search_dg") : QStringLiteral("Find");
}

// Clicks a button of a main window; answers how long the click took, in ms.
inline qint64 timedClick(QWidget* w, const QString& button)
{
    QElapsedTimer timer;
    timer.start();
    click(w, button);
    return timer.elapsed();
}

// A measured figure, on the test's output.
inline void reportFigure(const std::string& what, qint64 ms)
{
    std::cout << "[ figure   ] " << what << ": " << ms << " ms" << std::endl;
}

// Copy A's main window in this process on fresh data with the contracts the
// SQL assignments give (one each), showing the last; copy B, the main
// window in a process of its own, started on the same data.
class CopiesAB
{
protected:
    void start(std::initializer_list<const char*> contracts)
    {
        for (const char* assignments : contracts)
            addContract(a, assignments);
        wa = a.open("Servise");
        ASSERT_NE(wa, nullptr);
        b = std::make_unique<SecondCopy>(a.folder());
        ASSERT_TRUE(b->ready());
    }

    TestProgram a;
    QWidget* wa = nullptr;
    std::unique_ptr<SecondCopy> b; // quits before A's data go
};
