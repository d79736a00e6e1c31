// Two workstations on one data set: copy A is the main window in this
// process, copy B the main window in a process of its own, on one folder of
// files or on one server. A save over a contract that the other changed or
// removed after this window showed it asks first, or says it is gone.
#include "copies.h"

#include "support/engine.h"

namespace
{

// A removed contract, as either copy's texts name where it was.
QString goneText(Engine engine)
{
    return QStringLiteral("Договорът вече не съществува ") + description(engine).whereName(QStringLiteral("base_kasi.db")) +
           QLatin1Char('.');
}

} // namespace

class WorkstationsOverwrite : public EngineTest, protected CopiesAB
{
protected:
    QStringList boxes(QWidget* w) { return {text(w, "phone"), text(w, "mol"), text(w, "Ime_Firma")}; }
    QStringList boxes(SecondCopy& copy) { return {copy.text("phone"), copy.text("mol"), copy.text("Ime_Firma")}; }
    QStringList storedBoxes() { return {stored(a, 1, "Phone"), stored(a, 1, "mol"), stored(a, 1, "Ime_Firma")}; }
};

// B saves a change to the contract A shows; A's save then asks. "Да" stores
// A's boxes as they are (B's phone goes back to what A showed), "Не" stores
// nothing and shows the contract as B left it. Either way A's next save
// asks no more; B, which still shows its own save, is asked in turn only
// where A stored over it.
TEST_P(WorkstationsOverwrite, ASaveOverTheOthersChangeAsksAndEachAnswerDoesWhatItSays)
{
    ASSERT_NO_FATAL_FAILURE(start({"Ime_Firma = 'Първа', Phone = '111', mol = 'МОЛ'",
                                   "Ime_Firma = 'Втора', Phone = '111', mol = 'МОЛ'"}));
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Да" : "Не");
        const int number = yes ? 1 : 2;
        const QString firm = yes ? QStringLiteral("Първа") : QStringLiteral("Втора");
        jumpTo(wa, number);
        b->show(number);
        b->set("phone", "222");
        b->click("Update");
        ASSERT_EQ(stored(a, number, "Phone"), "222");
        EXPECT_EQ(b->messages(), QStringList());

        setText(wa, "mol", "МОЛ от А");
        a.messages().answer(yes);
        click(wa, "Update");
        EXPECT_EQ(a.messages().shown(), QStringList{kChanged});
        a.messages().clear();
        const QStringList now = yes ? QStringList{"111", "МОЛ от А", firm} : QStringList{"222", "МОЛ", firm};
        EXPECT_EQ((QStringList{stored(a, number, "Phone"), stored(a, number, "mol"), stored(a, number, "Ime_Firma")}),
                  now);
        EXPECT_EQ(boxes(wa), now);
        EXPECT_EQ(text(wa, "Number"), QString::number(number));

        // A shows the contract as stored now: its next save does not ask.
        click(wa, "Update");
        EXPECT_EQ(a.messages().shown(), QStringList());

        // B still shows its own save: asked only when A stored over it.
        if (yes)
            b->answerNext(false);
        b->click("Update");
        EXPECT_EQ(b->messages(), yes ? QStringList{kChanged} : QStringList());
        EXPECT_EQ(boxes(*b), now);
    }
}

// The other saves again while the question is open (nothing is held
// meanwhile, so it goes through): the "Да" finds the contract changed once
// more, stores nothing, and asks again; the second "Да" stores A's boxes.
TEST_P(WorkstationsOverwrite, AChangeWhileTheQuestionIsOpenIsAskedAboutAgain)
{
    ASSERT_NO_FATAL_FAILURE(start({"Ime_Firma = 'Фирма', Phone = '111', mol = 'МОЛ'"}));
    b->set("phone", "222");
    b->click("Update");
    int asked = 0;
    a.messages().onShow([&](const QString& shown) {
        if (shown == kChanged && ++asked == 1) {
            b->set("phone", "333");
            b->click("Update");
        }
    });
    setText(wa, "mol", "МОЛ от А");
    a.messages().answer(true);
    a.messages().answer(true);
    click(wa, "Update");
    a.messages().onShow({});

    EXPECT_EQ(a.messages().shown(), (QStringList{kChanged, kChanged}));
    EXPECT_EQ(storedBoxes(), (QStringList{"111", "МОЛ от А", "Фирма"}));
    EXPECT_EQ(boxes(wa), storedBoxes());
    EXPECT_EQ(b->messages(), QStringList());
}

// A contract removed while both windows show it (by another program: no
// window of the program removes a contract): each save says it is gone,
// stores nothing, and keeps the boxes as typed.
TEST_P(WorkstationsOverwrite, ASaveOfAContractRemovedMeanwhileSaysItIsGoneAndStoresNothing)
{
    ASSERT_NO_FATAL_FAILURE(start({"Ime_Firma = 'Първа'", "Ime_Firma = 'Втора'"}));
    a.sql(kBase, "DELETE FROM Kasi_all WHERE Number = 2");
    setText(wa, "mol", "МОЛ от А");
    click(wa, "Update");
    b->set("mol", "МОЛ от Б");
    b->click("Update");

    EXPECT_EQ(a.messages().shown(), QStringList{goneText(a.engine())});
    EXPECT_EQ(b->messages(), QStringList{goneText(a.engine())});
    EXPECT_EQ(stored(a, 2, "mol"), "<no row>");
    EXPECT_EQ(a.sql(kBase, "SELECT count(*) FROM Kasi_all").value(0).value(0).toInt(), 1);
    EXPECT_EQ(text(wa, "mol"), "МОЛ от А");
    EXPECT_EQ(b->text("mol"), "МОЛ от Б");
}

// In a reference list (the device models) B removes the model A shows: A's
// save says it is gone and stores nothing. Then A saves a change to the
// model B shows: B's save asks, and "Не" shows it as A stored it.
TEST_P(WorkstationsOverwrite, InAListOneRemovesTheEntryTheOtherShowsThenOneChangesIt)
{
    const QString sure = "Данните ще бъдат записани. Сигурни ли сте?";
    a.sql("list.db", "INSERT INTO models (model, svid_nmb, svid_data) VALUES ('Датекс', 'A1', '01.02.2003'),"
                     " ('Тремол', 'B2', '03.04.2005')");
    ASSERT_NO_FATAL_FAILURE(start({}));
    QWidget* ea = a.open("edit_fu");
    ASSERT_NE(ea, nullptr);
    b->open("edit_fu");
    ASSERT_EQ(text(ea, "model"), "Тремол");
    ASSERT_EQ(b->text("model"), "Тремол");

    b->answerNext(true);
    b->click("deleter");
    ASSERT_EQ(b->text("model"), "Датекс");
    EXPECT_EQ(b->messages(), QStringList{"Записът ще бъде изтрит. Сигурни ли сте?"});
    setText(ea, "sv_nmb", "C3");
    a.messages().answer(true);
    click(ea, "Update");
    EXPECT_EQ(a.messages().shown(),
              (QStringList{sure, QStringLiteral("Записът вече не съществува в таблицата models (%1).")
                                     .arg(description(a.engine()).placeName("list.db"))}));
    EXPECT_EQ(a.sql("list.db", "SELECT model, svid_nmb FROM models"),
              (QVector<QVector<QVariant>>{{"Датекс", "A1"}}));
    EXPECT_EQ(text(ea, "sv_nmb"), "C3");

    a.messages().clear();
    click(ea, "First");
    setText(ea, "sv_nmb", "A9");
    a.messages().answer(true);
    click(ea, "Update");
    EXPECT_EQ(a.messages().shown(), QStringList{sure});
    b->set("sv_data", "05.05.2005");
    b->answerNext(true);
    b->answerNext(false);
    b->click("Update");
    EXPECT_EQ(b->messages(), (QStringList{sure, kChanged}));
    EXPECT_EQ(b->text("sv_nmb"), "A9");
    EXPECT_EQ(a.sql("list.db", "SELECT svid_nmb, svid_data FROM models"),
              (QVector<QVector<QVariant>>{{"A9", "01.02.2003"}}));
}

// Another window of the same copy counts as another place: the main window
// asks after the expired-contracts browser saved the contract it shows, and
// the browser asks after B saved it.
TEST_P(WorkstationsOverwrite, TheExpiredContractsBrowserAndAnotherWindowOfTheSameCopyAskToo)
{
    ASSERT_NO_FATAL_FAILURE(start({"End_Data = '01.06.2005', Ime_Firma = 'Фирма', Phone = '111'"}));
    QWidget* browser = openExpiredBrowser(a);
    ASSERT_NE(browser, nullptr);
    ASSERT_EQ(text(browser, "Number"), "1");

    b->set("phone", "222");
    b->click("Update");
    setText(browser, "mol", "МОЛ от браузъра");
    a.messages().answer(true);
    click(browser, "Update");
    EXPECT_EQ(a.messages().shown(), QStringList{kChanged});
    EXPECT_EQ(stored(a, 1, "mol"), "МОЛ от браузъра");
    EXPECT_EQ(stored(a, 1, "Phone"), "111");

    a.messages().clear();
    a.messages().answer(false);
    click(wa, "Update");
    EXPECT_EQ(a.messages().shown(), QStringList{kChanged});
    EXPECT_EQ(text(wa, "mol"), "МОЛ от браузъра");
}

FZ_ON_BOTH_ENGINES(WorkstationsOverwrite);
