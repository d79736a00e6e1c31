// Fiscora while another program (a connection of its own on base_kasi.db)
// is inside a write of its own: how long the main window waits for the file,
// and what it says when the wait runs out. The program's own wait (3 s) is
// timed as it is, never shortened.
#include "copies.h"

#include "support/faults.h"

#include <QDir>

#include <chrono>
#include <future>
#include <thread>

namespace
{

const QString kBusySave =
    QStringLiteral("Файлът base_kasi.db е зает от друга програма. Записът не е съхранен.");
const QString kBusyRead =
    QStringLiteral("Файлът base_kasi.db е зает от друга програма и не може да бъде прочетен.");

// The program's wait for a file another program holds, give or take the
// time of the command itself; twice the wait would be past it.
void expectOneFullWait(qint64 ms)
{
    EXPECT_GE(ms, 2900);
    EXPECT_LT(ms, 4500);
}

} // namespace

// Copy A's main window on contracts 1 to 3 of the firms Първа, Втора, Трета.
class OtherProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* firm : {"Първа", "Втора", "Трета"})
            addContract(a, QStringLiteral("Ime_Firma = '%1'").arg(firm));
        wa = a.open("Servise");
        ASSERT_NE(wa, nullptr);
    }

    // The other program inside a write of its own: `statement` run at
    // `level`, not committed yet.
    FileLock otherWrite(FileLock::Level level, const char* statement)
    {
        return FileLock(QDir(a.folder()).filePath(kBase), level, statement);
    }

    TestProgram a;
    QWidget* wa = nullptr;
};

// The other program holds the file briefly, as for a save of its own (it
// lets go after half a second): A's save waits for it, then goes through
// without a message, and the other program's save is kept too.
TEST_F(OtherProgram, ASaveWaitsForAShortHoldThenGoesThroughWithoutAMessage)
{
    using Clock = std::chrono::steady_clock;
    jumpTo(wa, 1);
    setText(wa, "Ime_Firma", "Първа от А");

    std::promise<bool> locked;
    Clock::time_point lettingGo;
    bool committed = false;
    std::thread other([&] {
        FileLock lock = otherWrite(FileLock::Level::Exclusive,
                                   "UPDATE Kasi_all SET Ime_Firma = 'Втора от другата' WHERE Number = 2");
        locked.set_value(lock.held());
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        lettingGo = Clock::now();
        committed = lock.commit();
    });
    const bool held = locked.get_future().get();
    const Clock::time_point start = Clock::now();
    if (held)
        click(wa, "Update");
    const Clock::time_point end = Clock::now();
    other.join();
    ASSERT_TRUE(held);
    ASSERT_TRUE(committed);

    EXPECT_TRUE(end >= lettingGo); // the save waited for the other program
    reportFigure("a save waiting for a half-second hold",
                 std::chrono::duration_cast<std::chrono::milliseconds>(end - start).count());
    EXPECT_EQ(a.messages().shown(), QStringList());
    EXPECT_EQ(stored(a, 1, "Ime_Firma"), "Първа от А");
    EXPECT_EQ(stored(a, 2, "Ime_Firma"), "Втора от другата");
    EXPECT_EQ(text(wa, "Ime_Firma"), "Първа от А");
}

// The other program stays inside its write (others may still read) longer
// than the program waits: A's save waits 3 s, then says the file is busy;
// the boxes keep what was typed, and the same click stores it once the
// other program is done.
TEST_F(OtherProgram, ASaveMeetingALongWriteWaitsThreeSecondsSaysSoAndKeepsTheBoxes)
{
    jumpTo(wa, 1);
    setText(wa, "Ime_Firma", "Първа от А");
    setText(wa, "phone", "0888");
    FileLock lock = otherWrite(FileLock::Level::Reserved,
                               "UPDATE Kasi_all SET Ime_Firma = 'Втора от другата' WHERE Number = 2");
    ASSERT_TRUE(lock.held());

    const qint64 waited = timedClick(wa, "Update");
    reportFigure("a save meeting another program's write", waited);
    expectOneFullWait(waited);
    EXPECT_EQ(a.messages().shown(), QStringList{kBusySave});
    EXPECT_EQ(text(wa, "Number"), "1");
    EXPECT_EQ(text(wa, "Ime_Firma"), "Първа от А");
    EXPECT_EQ(text(wa, "phone"), "0888");
    EXPECT_EQ(stored(a, 1, "Ime_Firma"), "Първа");
    EXPECT_EQ(stored(a, 1, "Phone"), "");

    ASSERT_TRUE(lock.commit());
    a.messages().clear();
    click(wa, "Update");
    EXPECT_EQ(a.messages().shown(), QStringList());
    EXPECT_EQ(stored(a, 1, "Ime_Firma"), "Първа от А");
    EXPECT_EQ(stored(a, 1, "Phone"), "0888");
    EXPECT_EQ(stored(a, 2, "Ime_Firma"), "Втора от другата");
}

// The other program holds the file so that no one may read it, longer than
// the program waits: a move, a search or a save waits 3 s, then says the
// file could not be read (a save reads the contract first), and the window
// keeps showing its contract as typed.
TEST_F(OtherProgram, AMoveSearchOrSaveMeetingAnExclusiveLockWaitsThreeSecondsThenSaysSo)
{
    jumpTo(wa, 2);
    setText(wa, "Find", "Трета");
    setText(wa, "Ime_Firma", "Втора от А");
    for (const char* button : {"Next", "FindNext", "Update"}) {
        SCOPED_TRACE(button);
        a.messages().clear();
        FileLock lock = otherWrite(FileLock::Level::Exclusive,
                                   "UPDATE Kasi_all SET Ime_Firma = 'Трета от другата' WHERE Number = 3");
        ASSERT_TRUE(lock.held());
        const qint64 waited = timedClick(wa, button);
        settle(); // the window is back in the event loop before the next click
        reportFigure(std::string(button) + " meeting another program's exclusive lock", waited);
        expectOneFullWait(waited);
        EXPECT_EQ(a.messages().shown(), QStringList{kBusyRead});
        EXPECT_EQ(text(wa, "Number"), "2");
        EXPECT_EQ(text(wa, "Ime_Firma"), "Втора от А");
    }
    EXPECT_EQ(stored(a, 2, "Ime_Firma"), "Втора");
}

// While the other program is inside a write that others may still read
// past, every move and search reads at once and sees the file as it was
// before that write.
TEST_F(OtherProgram, UnderAnotherProgramsUnfinishedWriteMovesAndSearchesReadTheFileAsItWas)
{
    struct Case {
        const char* button;
        int from;
        const char* typed; // into Find or Search_dg
        int lands;
        const char* firm;
    };
    const Case cases[] = {
        {"First", 3, "", 1, "Първа"},
        {"Prev", 3, "", 2, "Втора"},
        {"Next", 1, "", 2, "Втора"},
        {"Last", 1, "", 3, "Трета"},
        {"Search_dog", 1, "2", 2, "Втора"},
        {"FindNext", 1, "Трета", 3, "Трета"},
        {"FindPrevious", 3, "Първа", 1, "Първа"},
        {"FindNext", 1, "другата", 1, "Първа"}, // the unstored text is found nowhere
    };
    FileLock lock =
        otherWrite(FileLock::Level::Reserved, "UPDATE Kasi_all SET Ime_Firma = Ime_Firma || ' от другата'");
    ASSERT_TRUE(lock.held());
    qint64 longest = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + c.typed);
        jumpTo(wa, c.from);
        setText(wa, searchBox(c.button), c.typed);
        longest = std::max(longest, timedClick(wa, c.button));
        EXPECT_EQ(text(wa, "Number"), QString::number(c.lands));
        EXPECT_EQ(text(wa, "Ime_Firma"), c.firm);
    }
    reportFigure("the longest move or search under another program's unfinished write", longest);
    EXPECT_EQ(a.messages().shown(), QStringList());
}
