#include "platform/ui/translation.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace
{

// The standard buttons of every question box speak Bulgarian.
TEST(Translation, StandardButtonsSpeakBulgarian)
{
    ASSERT_TRUE(installQtBulgarian()) << "Qt's Bulgarian translation is not installed";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes").remove(QLatin1Char('&')), QStringLiteral("Да"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&No").remove(QLatin1Char('&')), QStringLiteral("Не"));
}

} // namespace
