#include "support/testbase.h"

#include <gtest/gtest.h>

void ScriptedMessages::inform(const QString& text)
{
    shown_.append(text);
    if (watch_)
        watch_(text);
}

bool ScriptedMessages::ask(const QString& text)
{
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
