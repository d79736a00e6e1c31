// Two copies of Fiscora at once on one program folder: copy A is the main
// window in this process, copy B the main window in a process of its own.
// What each copy stores, and when each window shows what the other stored.
#include "copies.h"

#include <algorithm>

namespace
{

QStringList firms(TestProgram& p)
{
    QStringList out;
    for (const auto& row :
         p.sql(kBase, QStringLiteral("SELECT Number, Ime_Firma FROM Kasi_all ORDER BY Number")))
        out << row[0].toString() + QLatin1Char(' ') + row[1].toString();
    return out;
}

const auto kTwoFirms = {"Ime_Firma = 'Първа'", "Ime_Firma = 'Втора'"};

} // namespace

class TwoCopies : public ::testing::Test, protected CopiesAB
{
};

// Each copy saves a change to a contract of its own and adds a new one: all
// four are stored, the new ones under numbers of their own.
TEST_F(TwoCopies, EverySaveOfEitherCopyIsKept)
{
    ASSERT_NO_FATAL_FAILURE(start(kTwoFirms));

    EXPECT_EQ(controlWidget(wa, "Update")->toolTip(), "Запис на текущия Договор");
    EXPECT_EQ(controlWidget(wa, "AddNew")->toolTip(), "Добавяне на нов празен Договор");
    jumpTo(wa, 1);
    b->show(2);
    setText(wa, "Ime_Firma", "Първа от А");
    click(wa, "Update");
    b->set("Ime_Firma", "Втора от Б");
    b->click("Update");
    // Both add a blank contract before either fills theirs in.
    click(wa, "AddNew");
    b->click("AddNew");
    const QString numberA = text(wa, "Number"), numberB = b->text("Number");
    EXPECT_NE(numberA, numberB);
    setText(wa, "Ime_Firma", "Нова от А");
    click(wa, "Update");
    b->set("Ime_Firma", "Нова от Б");
    b->click("Update");

    EXPECT_EQ(firms(a),
              (QStringList{"1 Първа от А", "2 Втора от Б", numberA + " Нова от А", numberB + " Нова от Б"}));
    EXPECT_EQ(a.messages().shown(), QStringList());
    EXPECT_EQ(b->messages(), QStringList());
}

// Both copies save over and over at the same time: a save that meets the
// other copy's waits for it, and none is refused or lost.
TEST_F(TwoCopies, SavesAtTheSameTimeWaitForEachOtherAndAllGoThrough)
{
    constexpr int saves = 150;
    ASSERT_NO_FATAL_FAILURE(start(kTwoFirms));
    jumpTo(wa, 1);
    b->show(2);
    b->set("Ime_Firma", "Втора от Б");

    std::vector<qint64> took;
    b->send({"click", "Update", QString::number(saves)});
    for (int i = 0; i < saves; ++i) {
        setText(wa, "phone", QString::number(i));
        took.push_back(timedClick(wa, "Update"));
    }
    EXPECT_EQ(b->answer(), QStringList());

    EXPECT_EQ(a.messages().shown(), QStringList());
    EXPECT_EQ(b->messages(), QStringList());
    EXPECT_EQ(stored(a, 1, "Phone"), QString::number(saves - 1));
    EXPECT_EQ(stored(a, 2, "Ime_Firma"), "Втора от Б");
    std::sort(took.begin(), took.end());
    reportFigure("copy A's save while copy B saves, median", took[took.size() / 2]);
    reportFigure("copy A's save while copy B saves, longest", took.back());
}

// A window does not follow the other copy by itself: A shows a contract as
// it was until A shows that contract again, by any move, search or refresh.
TEST_F(TwoCopies, AWindowShowsTheOtherCopysChangeOnlyWhenItShowsTheContractAgain)
{
    struct Case {
        const char* button;
        const char* tip;   // the button's name to the user
        int changed;       // the contract B changes, which A shows first
        int from;          // where A is when it clicks
        const char* typed; // into Find or Search_dg first ("" for none)
    };
    const Case cases[] = {
        {"First", "Първи Договор", 1, 2, ""},
        {"Prev", "Предишен Договор", 2, 3, ""},
        {"Next", "Следващ Договор", 2, 1, ""},
        {"Last", "Последен Договор", 3, 1, ""},
        // The text that only B's save put there.
        {"FindNext", "Търсене в посока към края на Договорите", 3, 1, "Нова FindNext"},
        {"FindPrevious", "Търсене в посока към началото на Договорите", 1, 3, "Нова FindPrevious"},
        {"Search_dog", "Директен преход към избрания номер Договор", 2, 1, "2"},
        {"Refr", "Обновяване на записите", 3, 3, ""}, // shows the last contract
    };
    ASSERT_NO_FATAL_FAILURE(start({"Ime_Firma = 'Първа'", "Ime_Firma = 'Втора'", "Ime_Firma = 'Трета'"}));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        EXPECT_EQ(controlWidget(wa, c.button)->toolTip(), c.tip);
        jumpTo(wa, c.changed);
        const QString old = text(wa, "Ime_Firma");
        const QString changed = QStringLiteral("Нова ") + c.button;
        b->show(c.changed);
        b->set("Ime_Firma", changed);
        b->click("Update");
        ASSERT_EQ(stored(a, c.changed, "Ime_Firma"), changed);
        settle();
        EXPECT_EQ(text(wa, "Ime_Firma"), old);

        if (c.from != c.changed)
            jumpTo(wa, c.from);
        setText(wa, searchBox(c.button), c.typed);
        click(wa, c.button);
        EXPECT_EQ(text(wa, "Number"), QString::number(c.changed));
        EXPECT_EQ(text(wa, "Ime_Firma"), changed);
    }
    EXPECT_EQ(a.messages().shown(), QStringList());
}

// A contract that B adds is not among A's contracts until A's refresh (or a
// new start): neither A's moves nor its searches reach it before.
TEST_F(TwoCopies, AContractTheOtherCopyAddsJoinsOnlyAfterARefresh)
{
    ASSERT_NO_FATAL_FAILURE(start(kTwoFirms));
    b->click("AddNew");
    b->set("Ime_Firma", "Добавена от Б");
    b->click("Update");
    ASSERT_EQ(b->text("Number"), "3");

    click(wa, "Last");
    EXPECT_EQ(text(wa, "Number"), "2");
    click(wa, "Next");
    EXPECT_EQ(text(wa, "Number"), "2");
    jumpTo(wa, 3);
    EXPECT_EQ(text(wa, "Number"), "2");
    click(wa, "First");
    setText(wa, "Find", "Добавена");
    click(wa, "FindNext");
    EXPECT_EQ(text(wa, "Number"), "1");

    click(wa, "Refr");
    EXPECT_EQ(text(wa, "Number"), "3");
    EXPECT_EQ(text(wa, "Ime_Firma"), "Добавена от Б");
    click(wa, "First");
    jumpTo(wa, 3);
    EXPECT_EQ(text(wa, "Number"), "3");
    EXPECT_EQ(a.messages().shown(), QStringList());

    // A copy started after the add has it among its contracts at once.
    SecondCopy later(a.folder());
    ASSERT_TRUE(later.ready());
    EXPECT_EQ(later.text("Number"), "3");
}

// Both copies save the same contract: the later save asks, and with "Да"
// stores every box as its window shows it, those it did not change too.
TEST_F(TwoCopies, AnsweredYesTheLaterSaveOfOneContractStoresEveryBoxAsItsWindowShowsIt)
{
    ASSERT_NO_FATAL_FAILURE(start({"Ime_Firma = 'Фирма', Phone = '111', mol = 'МОЛ'"}));

    // B first: two boxes that only B changes (the phone, the notification
    // tick), one that both change.
    b->set("phone", "222");
    b->click("uved1");
    b->set("mol", "МОЛ от Б");
    b->click("Update");
    ASSERT_EQ(stored(a, 1, "Phone"), "222");
    ASSERT_EQ(stored(a, 1, "yn1"), "1");

    setText(wa, "mol", "МОЛ от А");
    setText(wa, "Ime_Firma", "Фирма от А");
    a.messages().answer(true);
    click(wa, "Update");
    EXPECT_EQ(a.messages().shown(), QStringList{kChanged});
    a.messages().clear();

    // (a) What only B changed is back to what A showed: the phone, and the
    // notification is taken off again. (b) The box both changed keeps A's.
    EXPECT_EQ(stored(a, 1, "Phone"), "111");
    EXPECT_EQ(stored(a, 1, "yn1"), "0");
    EXPECT_EQ(stored(a, 1, "tx1"), " ");
    EXPECT_EQ(stored(a, 1, "mol"), "МОЛ от А");
    EXPECT_EQ(stored(a, 1, "Ime_Firma"), "Фирма от А");
    const QStringList afterA = {"111", "МОЛ от А", "Фирма от А"};
    EXPECT_EQ((QStringList{text(wa, "phone"), text(wa, "mol"), text(wa, "Ime_Firma")}), afterA);
    EXPECT_FALSE(checked(wa, "uved1"));

    // B still shows its own save until it shows the contract again.
    EXPECT_EQ((QStringList{b->text("phone"), b->text("mol"), b->text("Ime_Firma")}),
              (QStringList{"222", "МОЛ от Б", "Фирма"}));
    EXPECT_TRUE(b->checked("uved1"));
    EXPECT_EQ(b->text("uved_data1"), "12.12.2026 г.");
    b->show(1);
    EXPECT_EQ((QStringList{b->text("phone"), b->text("mol"), b->text("Ime_Firma")}), afterA);
    EXPECT_FALSE(b->checked("uved1"));
    EXPECT_EQ(b->text("uved_data1"), " ");
    EXPECT_EQ(a.messages().shown(), QStringList());
    EXPECT_EQ(b->messages(), QStringList());
}

// The notification is the one box a save does not store as its window shows
// it: the save compares the tick with the stored contract, so a later save
// (answered "Да") of a window still ticked notifies anew with today's date
// (not the date it showed) when the other copy has taken the notification
// off meanwhile.
TEST_F(TwoCopies, ALaterSaveOfANotifiedContractNotifiesAnewWithTodaysDate)
{
    ASSERT_NO_FATAL_FAILURE(start({"Ime_Firma = 'Фирма', yn1 = 1, tx1 = '01.01.2026 г.'"}));
    ASSERT_EQ(text(wa, "uved_data1"), "01.01.2026 г.");
    b->click("uved1");
    b->click("Update");
    ASSERT_EQ(stored(a, 1, "yn1"), "0");

    a.messages().answer(true);
    click(wa, "Update");
    EXPECT_EQ(stored(a, 1, "yn1"), "1");
    EXPECT_EQ(stored(a, 1, "tx1"), "12.12.2026 г.");
    EXPECT_TRUE(checked(wa, "uved1"));
    EXPECT_EQ(text(wa, "uved_data1"), "12.12.2026 г.");
    EXPECT_EQ(a.messages().shown(), QStringList{kChanged});
}
