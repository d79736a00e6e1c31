#pragma once

#include "platform/print/pagemodel.h"
#include "platform/print/printqueue.h"
#include "platform/ui/messages.h"
#include "support/testbase.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// A small template like the program's own: a title, a dotted blank with a
// field over it, a field with a design text, a framed table with a rule.
inline PageModel testPage()
{
    const FontSpec regular;
    const FontSpec bold{QStringLiteral("Arial"), 9.75, true, true};
    PageModel page(10845, 15330);
    page.addText(QStringLiteral("Д О Г О В О Р"), 0, 360, 10845, 300,
                 FontSpec{QStringLiteral("Arial"), 12, true}, Qt::AlignHCenter | Qt::AlignTop);
    page.addText(QStringLiteral("Собственост на ") + QString(60, QLatin1Char('.')), 420, 1620, 9915, 255,
                 regular);
    page.addField(QStringLiteral("Owner"), 2040, 1620, 7455, 735, bold);
    page.addField(QStringLiteral("Number"), 4440, 2400, 975, 255, bold, Qt::AlignHCenter | Qt::AlignTop,
                  QStringLiteral("Number"));
    page.addFrame(360, 3000, 10215, 1695);
    page.addLine(1920, 3000, 1920, 4695);
    page.addText(QStringLiteral("Вариант №1"), 420, 3100, 1400, 255, regular);
    return page;
}

// The test page with its owner filled in.
inline PageModel testPageFor(const QString& owner)
{
    PageModel page = testPage();
    page.setField(QStringLiteral("Owner"), owner);
    return page;
}

// The texts a printer tells the user; a printer never asks.
class RecordedMessages : public Messages
{
public:
    QStringList shown;

protected:
    void showMessage(const QString& text) override { shown.append(text); }
    bool showQuestion(const QString& text) override
    {
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        return false;
    }
};

// The print system as a machine without printers shows it: a printer made
// with it writes PDFs and never sends a job to the system's printers.
inline PrintQueueState noPrinterInstalled(const QString&)
{
    return {};
}
