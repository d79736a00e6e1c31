// Every window of either program whose save stores over a record another
// workstation may change meanwhile: a change made while the question about
// an earlier change is open is asked about again, and only the second "Да"
// stores the window's text.
#include "recordwindows/savingwindows.h"

#include "platform/ui/windowregistry.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace
{

const QString kChanged = QStringLiteral("Записът е променен от друго работно място, след като е показан тук. "
                                        "Да се запише ли върху промените му?");

class ChangeWhileAsked : public EngineCaseTest<SavingCase>
{
};

} // namespace

// Another workstation changes the record before the save, and once more
// while the question is open: the first "Да" finds the record changed
// again, stores nothing and asks again; the second stores the window's text.
TEST_P(ChangeWhileAsked, IsAskedAboutAgain)
{
    const std::unique_ptr<SavingWindow> w = testCase().make();
    ASSERT_TRUE(w->open());
    w->messages().clear();
    w->storeElsewhere(QStringLiteral("Другаде 1"));
    int asked = 0;
    w->messages().onShow([&](const QString& text) {
        if (text != kChanged)
            return;
        if (++asked == 1)
            w->storeElsewhere(QStringLiteral("Другаде 2"));
        w->messages().answer(true);
    });
    w->save(QStringLiteral("Ново"));
    w->messages().onShow({});
    EXPECT_EQ(asked, 2) << w->messages().shown().join(" | ").toStdString();
    EXPECT_EQ(w->stored(), QStringLiteral("Ново"));
}

INSTANTIATE_TEST_SUITE_P(Windows, ChangeWhileAsked,
                         ::testing::Combine(::testing::ValuesIn(savingWindows()),
                                            ::testing::Values(FZ_ENGINES)),
                         [](const ::testing::TestParamInfo<std::tuple<SavingCase, Engine>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + nameOf(std::get<1>(info.param));
                         });
