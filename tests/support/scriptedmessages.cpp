/*
 * Records what the program shows and answers it from queues: messages and both kinds of question
 * pass through the same steps (held-file check, append to shown_, watch_ call), after which
 * questions take the front of answers_ and folder choosers take the front of folders_. An empty
 * queue adds a non-fatal failure and falls back to No, unticked, or to a cancelled chooser.
 */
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
    // ADD_FAILURE does not stop the test, so the text is still recorded and answered.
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

ScriptedMessages::Answer ScriptedMessages::nextAnswer(const QString& text)
{
    expectNothingHeld(text);
    shown_.append(text);
    if (watch_)
        watch_(text);
    // The default Answer stands for No with the box unticked.
    if (answers_.empty()) {
        ADD_FAILURE() << "Unexpected question: " << text.toStdString();
        return {};
    }
    const Answer answer = answers_.front();
    answers_.pop_front();
    return answer;
}

bool ScriptedMessages::showQuestion(const QString& text)
{
    return nextAnswer(text).yes;
}

bool ScriptedMessages::showOptionQuestion(const QString& text, const QString& option, bool* ticked)
{
    // The box's option is shown, and recorded, as a line under the text.
    const Answer answer = nextAnswer(text + QStringLiteral("\n[ ] ") + option);
    *ticked = answer.tick;
    return answer.yes;
}

// The start folder is ignored; titles go to choosers_ rather than shown_, and watch_ is not called
// for them.
QString ScriptedMessages::showFolderChooser(const QString& title, const QString&)
{
    expectNothingHeld(title);
    choosers_.append(title);
    if (folders_.empty()) {
        ADD_FAILURE() << "Unexpected folder chooser: " << title.toStdString();
        return QString();
    }
    const QString folder = folders_.front();
    folders_.pop_front();
    return folder;
}
