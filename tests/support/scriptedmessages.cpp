#include "support/testbase.h"

#include "platform/db/recordset.h"

#include <gtest/gtest.h>

ScriptedMessages::ScriptedMessages()
{
    watchHeldFiles(&Transaction::heldFiles);
}

void ScriptedMessages::expectNothingHeld(const QString& text) const
{
    // A box on screen would keep the file from every other program.
    const QStringList held = heldFiles();
    if (!held.isEmpty())
        ADD_FAILURE() << "Shown while " << held.join(QStringLiteral(", ")).toStdString()
                      << " is held for a write: " << text.toStdString();
}

void ScriptedMessages::showMessage(const QString& text)
{
    expectNothingHeld(text);
    shown_.append(text);
    if (watch_)
        watch_(text);
}

bool ScriptedMessages::showQuestion(const QString& text)
{
    expectNothingHeld(text);
    shown_.append(text);
    if (watch_)
        watch_(text);
    if (answers_.empty()) {
        ADD_FAILURE() << "Unexpected question: " << text.toStdString();
        return false;
    }
    const bool yes = answers_.front();
    answers_.pop_front();
    return yes;
}
