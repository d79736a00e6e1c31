// Every window of either program that shows one stored record at a time,
// under another program's lock of its file: a step that cannot read leaves
// the window exactly as it was, and once the file is free every button acts
// on the record shown, as if the failed click had not happened.
#include "recordwindows/recordwindows.h"
#include "support/faults.h"

#include <gtest/gtest.h>

namespace
{

QString busyText(const RecordWindow& w)
{
    return QStringLiteral("Файлът %1 е зает от друга програма и не може да бъде прочетен.").arg(w.fileName());
}

// `step` clicked while another program holds the file: one message naming
// the file, and afterwards the window is as it was.
void expectFailedStepChangesNothing(RecordWindow& w, const RecordWindow::Step& step)
{
    SCOPED_TRACE(step.name.toStdString());
    step.type();
    const QStringList before = snapshot(w.window());
    {
        FileLock lock(w.filePath());
        ASSERT_TRUE(lock.held());
        w.messages().clear();
        step.click();
        EXPECT_EQ(w.messages().shown(), QStringList{busyText(w)});
    }
    EXPECT_EQ(w.shown(), 2);
    EXPECT_EQ(snapshot(w.window()), before);
    w.messages().clear();
}

QStringList storedTexts(RecordWindow& w)
{
    QStringList texts;
    for (int i = 1; i <= 4; ++i)
        texts << w.stored(i).value_or(QStringLiteral("<няма>"));
    return texts;
}

class RecordWindows : public ::testing::TestWithParam<RecordWindowCase>
{
};

} // namespace

TEST_P(RecordWindows, AStepThatCannotReadLeavesTheWindowOnTheRecordItShows)
{
    const std::unique_ptr<RecordWindow> w = GetParam().make();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->openOnSecond());
    ASSERT_EQ(w->shown(), 2);
    w->messages().clear();

    // Every step that meets the lock changes nothing.
    const std::vector<RecordWindow::Step> steps = w->steps();
    ASSERT_FALSE(steps.empty());
    for (const RecordWindow::Step& step : steps)
        expectFailedStepChangesNothing(*w, step);

    // A save right after a failed Next stores into the record shown, and
    // into no other.
    expectFailedStepChangesNothing(*w, steps.front());
    w->save(QStringLiteral("Ново"));
    EXPECT_EQ(storedTexts(*w), (QStringList{"Старо 1", "Ново", "Старо 3", "Старо 4"}));
    EXPECT_EQ(w->shown(), 2);
    w->messages().clear();

    // Next and Prev go to its neighbours, nothing skipped.
    expectFailedStepChangesNothing(*w, steps.front());
    w->clickNext();
    EXPECT_EQ(w->shown(), 3);
    w->clickPrev();
    EXPECT_EQ(w->shown(), 2);
    EXPECT_TRUE(w->messages().shown().isEmpty()) << w->messages().shown().join(" | ").toStdString();
    w->messages().clear();

    // A delete removes exactly the record shown.
    expectFailedStepChangesNothing(*w, steps.front());
    if (w->deleteShown()) {
        EXPECT_EQ(storedTexts(*w), (QStringList{"Старо 1", "<няма>", "Старо 3", "Старо 4"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, RecordWindows, ::testing::ValuesIn(allRecordWindows()),
                         [](const ::testing::TestParamInfo<RecordWindowCase>& info) {
                             return std::string(info.param.name);
                         });
