// Typing a VAT invoice: the selection on focus and the Enter cycle through
// every field, with the recalculation on Enter in a quantity or a price box,
// alike in the issue window and in the register.
#include "vat_fixture.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QPlainTextEdit>

namespace
{

// The case is the window's design name.
struct Entry : VatInvoiceFixture<EngineCaseTest<const char*>> {
    QWidget* w = nullptr;

    void SetUp() override
    {
        VatInvoiceFixture::SetUp();
        if (HasFatalFailure())
            return;
        addInvoice("data, firma, poz1, br1, kol1, edpr1, broi1, nar1",
                   "'05.03.2025', 'Алфа', '1', 'бр.', '1', '2,00', 1, 0");
        w = p.open(testCase());
        ASSERT_NE(w, nullptr);
        w->activateWindow();
        settle();
        p.messages().clear();
    }

    QLineEdit* box(const QString& name) { return control<QLineEdit>(w, name); }
};

TEST_P(Entry, EnterLeadsThroughEveryFieldAndBackWithoutTouchingChecksOrWords)
{
    QStringList cycle = {"firma1", "adress1", "dannbr1", "bulst1", "mol1", "poluch1",
                         "oso1",   "mol2",    "oso2",    "bi1(0)", "narr1(0)"};
    for (int i = 0; i < 9; ++i)
        for (const char* column : {"poz1", "ime1", "br1", "kol1", "edpr1"})
            cycle << QStringLiteral("%1(%2)").arg(column).arg(i);
    cycle << "slov1" << "firma1";

    type(w, "slov1", "словом");
    const bool cash = checked(w, "bi1(0)");
    const bool order = checked(w, "narr1(0)");
    controlWidget(w, "firma1")->setFocus();
    for (qsizetype i = 1; i < cycle.size(); ++i) {
        pressEnter(w, cycle[i - 1]);
        ASSERT_EQ(focusedBox(w), cycle[i]) << "after " << cycle[i - 1].toStdString();
        if (auto* edit = qobject_cast<QLineEdit*>(w->focusWidget())) {
            EXPECT_EQ(edit->selectedText(), edit->text()) << cycle[i].toStdString();
        }
    }
    EXPECT_EQ(checked(w, "bi1(0)"), cash);
    EXPECT_EQ(checked(w, "narr1(0)"), order);
    EXPECT_TRUE(p.messages().shown().isEmpty());

    // The words box takes the caret at its end and Enter breaks no line there.
    auto* words = control<QPlainTextEdit>(w, "slov1");
    const QString shown = words->toPlainText();
    words->setFocus();
    EXPECT_FALSE(words->textCursor().hasSelection());
    EXPECT_EQ(words->textCursor().position(), shown.size());
    pressEnter(w, "slov1");
    EXPECT_EQ(words->toPlainText(), shown);
    EXPECT_EQ(focusedBox(w), "firma1");
}

TEST_P(Entry, EnterInAQuantityOrPriceRecomputesEveryLineFirst)
{
    type(w, "kol1(0)", "3");
    type(w, "edpr1(0)", "12.5");
    type(w, "kol1(3)", "2,5");
    type(w, "edpr1(3)", "4");
    controlWidget(w, "kol1(3)")->setFocus();
    pressEnter(w, "kol1(3)");
    EXPECT_EQ(focusedBox(w), "edpr1(3)");
    EXPECT_EQ(text(w, "edpr1(0)"), "12,50");
    EXPECT_EQ(text(w, "kol1(3)"), "3");
    EXPECT_EQ(text(w, "st1(0)"), "37,50");
    EXPECT_EQ(text(w, "st1(3)"), "12,00");
    EXPECT_EQ(text(w, "Label22"), "49,50");
    EXPECT_EQ(text(w, "Label23"), "9,90");
    EXPECT_EQ(text(w, "Label24"), "59,40");
    // Each window spells in the currency of its invoice: the new one of today
    // in euro, the stored one of 2025 in leva.
    EXPECT_EQ(text(w, "slov1"), QString(testCase()) == "factdds_make"
                                    ? "петдесет и девет евро и четиридесет цента."
                                    : "петдесет и девет лева и четиридесет стотинки.");

    // Enter elsewhere only moves on.
    type(w, "kol1(0)", "5");
    pressEnter(w, "ime1(0)");
    EXPECT_EQ(focusedBox(w), "br1(0)");
    EXPECT_EQ(text(w, "st1(0)"), "37,50");

    // A bad line speaks at every Enter in a money box, and the focus still moves.
    type(w, "edpr1(5)", "-1");
    type(w, "kol1(5)", "1");
    pressEnter(w, "edpr1(8)");
    EXPECT_EQ(p.messages().shown(), QStringList({kBadFigure, kBadFigure}));
    EXPECT_EQ(focusedBox(w), "slov1");
    EXPECT_EQ(text(w, "st1(0)"), "62,50");
    EXPECT_EQ(text(w, "st1(5)"), " ");
}

TEST_P(Entry, ABoxSelectsItsWholeTextHoweverItGetsTheFocus)
{
    QLineEdit* name = box("ime1(2)");
    name->setText("Стока");
    // A click gives the focus, then puts the caret where it lands; the
    // selection follows it.
    name->setFocus(Qt::MouseFocusReason);
    const QPointF at(4, name->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, name->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(name, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, name->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(name, &release);
    settle();
    EXPECT_TRUE(name->hasFocus());
    EXPECT_EQ(name->selectedText(), "Стока");

    QLineEdit* empty = box("edpr1(7)");
    empty->clear();
    empty->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(empty->hasSelectedText());
    EXPECT_EQ(empty->cursorPosition(), 0);
}

FZ_CASE_ON_BOTH_ENGINES(VatInvoiceIssue, Entry, "factdds_make");
FZ_CASE_ON_BOTH_ENGINES(VatInvoiceRegister, Entry, "factdds_look");

} // namespace
