// The one box style: a style sheet built by boxStyleSheet gives a box the
// palette's box colour behind black text, with or without a selector.
#include "platform/ui/palette.h"

#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

TEST(Palette, TheBoxStyleGivesTheBoxColourBehindBlackText)
{
    QWidget window;
    auto* selected = new QLineEdit(&window);
    selected->setStyleSheet(boxStyleSheet(QStringLiteral("QLineEdit")));
    auto* bare = new QLineEdit(&window);
    bare->setStyleSheet(boxStyleSheet());
    auto* framed = new QLabel(&window);
    framed->setStyleSheet(boxStyleSheet(QStringLiteral("QLabel"), QStringLiteral("border: 1px solid black;")));
    window.ensurePolished();
    for (QWidget* box : {static_cast<QWidget*>(selected), static_cast<QWidget*>(bare)}) {
        box->ensurePolished();
        EXPECT_EQ(box->palette().color(QPalette::Base), kBoxColour);
        EXPECT_EQ(box->palette().color(QPalette::Text), QColor(Qt::black));
    }
    framed->ensurePolished();
    EXPECT_EQ(framed->palette().color(QPalette::Window), kBoxColour);
    EXPECT_EQ(framed->palette().color(QPalette::WindowText), QColor(Qt::black));

    // Another class is not reached by a selected style.
    auto* other = new QLabel(&window);
    other->setStyleSheet(boxStyleSheet(QStringLiteral("QLineEdit")));
    other->ensurePolished();
    EXPECT_NE(other->palette().color(QPalette::Window), kBoxColour);
}
