/*
 * Checks that Clock can be pinned to a fixed day and time and then released to the system clock.
 * It also checks that windowFont swaps some families for metric-compatible faces, and that
 * QtMessages shows real modal boxes. The boxes are answered by BoxAnswer, whose zero-delay timer
 * fires inside the box's own event loop.
 */
#include "platform/ui/clock.h"
#include "platform/ui/messages.h"
#include "platform/ui/twips.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{

TEST(Clock, FixedDayAndTimeInTheDesktopForms)
{
    // A US default locale shows that shortDate keeps the day.month.year form whatever the locale;
    // the C locale is restored before release.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Clock clock;
    clock.setToday(QDate(2004, 3, 5));
    clock.setNow(QTime(9, 5, 7));
    EXPECT_EQ(clock.today(), QDate(2004, 3, 5));
    EXPECT_EQ(clock.shortDate(), QStringLiteral("05.03.2004"));
    EXPECT_EQ(clock.timeText(), QStringLiteral("09:05:07"));
    QLocale::setDefault(QLocale::c());

    // After release the clock follows the system again; the tolerances of one day and five seconds
    // allow for midnight or a slow run between the two readings.
    clock.release();
    EXPECT_LE(std::abs(clock.today().daysTo(QDate::currentDate())), 1);
    EXPECT_LE(std::abs(clock.now().secsTo(QTime::currentTime())), 5);
}

TEST(WindowFont, StandsInMetricCompatibleFacesAndKeepsTheRest)
{
    // Without both Liberation faces the replacement cannot happen, so the test is skipped rather
    // than failed.
    const QStringList installed = QFontDatabase::families();
    if (!installed.contains(QStringLiteral("Liberation Sans")) ||
        !installed.contains(QStringLiteral("Liberation Serif")))
        GTEST_SKIP() << "fonts-liberation2 is not installed";

    const struct {
        const char* family;
        const char* face;
    } cases[] = {
        {"Arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"MS Sans Serif", "MS Sans Serif"},
    };
    for (const auto& c : cases) {
        // "MS Sans Serif" has no replacement and keeps its family; size, bold, italic and
        // underline pass through unchanged in every case.
        const QFont font = windowFont(QString::fromLatin1(c.family), 9.75, true, false, true);
        EXPECT_EQ(font.family(), QString::fromLatin1(c.face)) << c.family;
        EXPECT_DOUBLE_EQ(font.pointSizeF(), 9.75);
        EXPECT_TRUE(font.bold());
        EXPECT_FALSE(font.italic());
        EXPECT_TRUE(font.underline());
    }
}

// Presses a button of the next message box once it is shown, noting its title and text.
struct BoxAnswer {
    QMessageBox::StandardButton press;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;

    void arm()
    {
        // The zero-delay timer fires at the next event-loop turn, which is the box's own modal
        // loop, so arm must come before the blocking call. If some other modal widget is up
        // instead, it is closed so the test cannot hang.
        QTimer::singleShot(0, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                ADD_FAILURE() << "no message box";
                if (QWidget* modal = QApplication::activeModalWidget())
                    modal->close();
                return;
            }
            title = box->windowTitle();
            text = box->text();
            buttons = box->standardButtons();
            box->button(press)->click();
        });
    }
};

TEST(QtMessages, ShowsTheProgramNameAndAnswersYesOrNo)
{
    QtMessages messages(QStringLiteral("Fiscora"));
    for (const bool yes : {true, false}) {
        BoxAnswer answer{yes ? QMessageBox::Yes : QMessageBox::No, {}, {}, {}};
        answer.arm();
        EXPECT_EQ(messages.ask(QStringLiteral("Желаете ли изход от програмата.")), yes);
        EXPECT_EQ(answer.title, QStringLiteral("Fiscora"));
        EXPECT_EQ(answer.text, QStringLiteral("Желаете ли изход от програмата."));
        EXPECT_EQ(answer.buttons, QMessageBox::Yes | QMessageBox::No);
    }

    BoxAnswer ok{QMessageBox::Ok, {}, {}, {}};
    ok.arm();
    messages.inform(QStringLiteral("Грешна дата."));
    EXPECT_EQ(ok.text, QStringLiteral("Грешна дата."));
    EXPECT_EQ(ok.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

} // namespace
