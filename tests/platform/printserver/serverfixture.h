#pragma once

#include "printserver.h"

#include <QRectF>
#include <QStandardPaths>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <string>

// A4 sheets with no margin and with 10 mm margins, the latter on a printer
// that takes custom page sizes and on one that takes only its listed sizes.
struct Queue {
    const char* name;
    int margin; // points, on every edge
    bool customSizes;

    QRectF printable() const { return QRectF(0, 0, 595, 842).adjusted(margin, margin, -margin, -margin); }
};
constexpr Queue kQueues[] = {{"a4", 0, true}, {"a4-10mm", 28, true}, {"a4-10mm-fixed", 28, false}};

// Pages are rendered this fine to measure their ink: a pixel is 0.24 points.
constexpr int kInkDpi = 300;
constexpr double kInkPixel = 72.0 / kInkDpi;

inline std::string describe(const QRectF& box)
{
    return QStringLiteral("x %1-%2, y %3-%4 pt")
        .arg(box.left(), 0, 'f', 2)
        .arg(box.right(), 0, 'f', 2)
        .arg(box.top(), 0, 'f', 2)
        .arg(box.bottom(), 0, 'f', 2)
        .toStdString();
}

// Whether the measured `ink` lies inside `printable`, give or take the pixel
// that measuring rounds to.
inline bool inkInside(const QRectF& ink, const QRectF& printable)
{
    return printable.adjusted(-kInkPixel, -kInkPixel, kInkPixel, kInkPixel).contains(ink);
}

// The tests of one process share one print server of their own with the
// queues above; it is started before anything in the process asks CUPS for
// printers. Where it cannot start the tests are skipped, but not in the
// project's CI, which has what the server needs.
class PrintServerFixture : public ::testing::Test
{
protected:
    // `before` runs first (it may change what CUPS clients read); false
    // from it, from the server or from a queue leaves the tests unready.
    static void startServer(const std::function<bool(QString*)>& before = {})
    {
        server_ = new PrintServer;
        ready_ = (!before || before(&why_)) && setUpServer(&why_);
    }
    static void stopServer()
    {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override
    {
        if (ready_)
            return;
        if (qEnvironmentVariableIsSet("CI"))
            FAIL() << why_.toStdString();
        GTEST_SKIP() << "no print server of the test's own: " << why_.toStdString();
    }

    static void makeDefault(const char* queue)
    {
        QString error;
        ASSERT_TRUE(server_->run("lpadmin", {"-d", queue}, &error)) << error.toStdString();
    }

    // The pages the server received as job `job`, with their ink.
    static QVector<InkedPage> receivedInk(int job)
    {
        QString error;
        const QVector<InkedPage> pages = measureInk(server_->jobDocument(job), kInkDpi, &error);
        EXPECT_FALSE(pages.isEmpty()) << error.toStdString();
        return pages;
    }

    static inline PrintServer* server_ = nullptr;
    static inline bool ready_ = false;
    static inline QString why_;

private:
    static bool setUpServer(QString* why)
    {
        for (const char* tool : {"pdftotext", "pdftoppm"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                return (*why = QString::fromLatin1(tool) + " is not installed (package poppler-utils)"), false;
        if (!server_->start(why))
            return false;
        for (const Queue& q : kQueues)
            if (!server_->addQueue(q.name, a4QueuePpd(q.margin, q.customSizes), why))
                return false;
        return true;
    }
};
