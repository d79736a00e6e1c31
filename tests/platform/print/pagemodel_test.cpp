#include "testpage.h"

#include "platform/print/pagepainter.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <functional>

#include <gtest/gtest.h>

TEST(PageModel, FieldsAreFoundByNameWithoutRegardToCase)
{
    PageModel page = testPage();
    EXPECT_EQ(page.fieldNames(), QStringList({"Owner", "Number"}));
    EXPECT_EQ(page.field("NUMBER"), "Number"); // the design text until filled
    EXPECT_EQ(page.field("Owner"), "");

    EXPECT_TRUE(page.setField("owner", "Иван Петров"));
    EXPECT_EQ(page.field("OWNER"), "Иван Петров");
    EXPECT_TRUE(page.hasField("oWnEr"));
}

TEST(PageModel, UnknownNamesChangeNothing)
{
    // Fixed texts have no name: an empty or a text-like name must not reach them.
    for (const QString name : {"Nope", "", "Вариант №1"}) {
        SCOPED_TRACE(name.toStdString());
        PageModel page = testPage();
        const PageModel before = page;
        EXPECT_FALSE(page.setField(name, "x"));
        EXPECT_FALSE(page.hasField(name));
        EXPECT_EQ(page.field(name), "");
        EXPECT_EQ(page.item(name), nullptr);
        ASSERT_EQ(page.items().size(), before.items().size());
        for (qsizetype i = 0; i < page.items().size(); ++i)
            EXPECT_EQ(page.items()[i].text, before.items()[i].text);
    }
}

namespace
{

const FontSpec Regular;
const FontSpec BoldItalic{QStringLiteral("Arial"), 9.75, true, true};

double widthOf(const QString& text, const FontSpec& font)
{
    return QFontMetricsF(pageFont(font)).horizontalAdvance(text);
}

} // namespace

TEST(LayoutLines, WrapsAtBlanksInsideTheBoxWidth)
{
    const QString text =
        QStringLiteral("ЕТ Иван Петров , гр. София , ул. Граф Игнатиев № 12 , ет. 3 , ап. 7 , "
                       "тел. 02 987 65 43 и още малко текст");
    const int width = 3000;
    const QStringList lines = layoutLines(text, BoldItalic, width, 100000);
    ASSERT_GT(lines.size(), 2);
    for (const QString& line : lines) {
        EXPECT_LE(widthOf(line, BoldItalic), width + 0.5) << line.toStdString();
        EXPECT_FALSE(line.startsWith(' ') || line.endsWith(' ')) << line.toStdString();
    }
    // Broken only at blanks: the words come back whole and in order.
    EXPECT_EQ(lines.join(' '), text);
    // Greedy: the next line's first word would not have fitted on the line before.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QString longer = lines[i] + ' ' + lines[i + 1].section(' ', 0, 0);
        EXPECT_GT(widthOf(longer, BoldItalic), width) << longer.toStdString();
    }
}

TEST(LayoutLines, KeepsOnlyTheLinesThatFitTheHeight)
{
    const QString longText = QString(QStringLiteral("дума ")).repeated(200);
    struct Case {
        int height;
        qsizetype lines;
    };
    // A 255-twip field holds one line of 9.75 pt, 675 and 735 hold three; a
    // field sized for two (435) shows two, its descenders cut at the edge.
    for (const Case c :
         {Case{255, 1}, Case{435, 2}, Case{495, 2}, Case{675, 3}, Case{735, 3}, Case{100, 1}}) {
        SCOPED_TRACE(c.height);
        EXPECT_EQ(layoutLines(longText, BoldItalic, 2000, c.height).size(), c.lines);
    }
}

TEST(LayoutLines, EdgeTexts)
{
    // Leading blanks of a text that fits are kept; a blank text draws nothing.
    EXPECT_EQ(layoutLines("     1. Фирма", Regular, 5000, 255), QStringList{"     1. Фирма"});
    EXPECT_TRUE(layoutLines("", Regular, 5000, 255).isEmpty());
    EXPECT_TRUE(layoutLines(" ", Regular, 5000, 255).isEmpty());
    EXPECT_EQ(layoutLines("ред едно\r\nред две", Regular, 5000, 1000), QStringList({"ред едно", "ред две"}));

    // A word wider than the box is broken between characters, nothing lost.
    const QString word = QString(60, QChar(0x0428)); // Ш
    const QStringList pieces = layoutLines(word, Regular, 1000, 100000);
    ASSERT_GT(pieces.size(), 1);
    EXPECT_EQ(pieces.join(QString()), word);
    for (const QString& piece : pieces)
        EXPECT_LE(widthOf(piece, Regular), 1000.5);
}

namespace
{

// A one-line field that goes on in a one-line field below it.
PageModel continuedPage(const QString& head, const QString& tail)
{
    PageModel page(10845, 2000);
    page.addField(QStringLiteral("head"), 4000, 100, 4000, 255, BoldItalic).continuedIn =
        QStringLiteral("TAIL");
    page.addField(QStringLiteral("tail"), 60, 400, 8000, 255, BoldItalic);
    page.setField(QStringLiteral("head"), head);
    page.setField(QStringLiteral("tail"), tail);
    return page;
}

struct Shown {
    QStringList head, tail;
    double headPoints = 0, tailPoints = 0;
};
Shown shownOn(const PageModel& page)
{
    const LaidOutPage laidOut(page);
    Shown shown;
    for (const auto& line : laidOut.placedLines(0)) {
        shown.head << line.text;
        shown.headPoints = line.font.pixelSize() / 20.0;
    }
    for (const auto& line : laidOut.placedLines(1)) {
        shown.tail << line.text;
        shown.tailPoints = line.font.pixelSize() / 20.0;
    }
    return shown;
}

} // namespace

TEST(ContinuedField, WhatItsBoxCannotHoldGoesOnInTheNextFieldAheadOfItsOwnText)
{
    const QString words = QString(QStringLiteral("сто двадесет и три ")).repeated(3).trimmed();
    ASSERT_GT(widthOf(words, BoldItalic), 4000);
    ASSERT_LT(widthOf(words, BoldItalic), 8000);
    const Shown alone = shownOn(continuedPage(words, QString()));
    ASSERT_EQ(alone.head.size(), 1);
    ASSERT_EQ(alone.tail.size(), 1);
    EXPECT_EQ(alone.head.first() + ' ' + alone.tail.first(), words);
    EXPECT_EQ(alone.headPoints, 9.75);
    EXPECT_EQ(alone.tailPoints, 9.75);

    // The next field's own text follows; a blank one adds nothing.
    EXPECT_EQ(shownOn(continuedPage(words, "  ")).tail, alone.tail);
    EXPECT_EQ(shownOn(continuedPage(words, "край")).tail, QStringList{alone.tail.first() + " край"});
    // A text that fits leaves both fields as they are.
    const Shown short_ = shownOn(continuedPage("сто", "  край "));
    EXPECT_EQ(short_.head, QStringList{"сто"});
    EXPECT_EQ(short_.tail, QStringList{"  край"});
}

TEST(ContinuedField, ATextTheFieldsCannotHoldTakesASmallerSizeInBothAndIsNeverCut)
{
    const QString words = QString(QStringLiteral("сто двадесет и три ")).repeated(9).trimmed();
    ASSERT_GT(widthOf(words, BoldItalic), 12000);
    const Shown shown = shownOn(continuedPage(words, "край"));
    EXPECT_EQ((shown.head + shown.tail).join(' '), words + " край");
    EXPECT_LT(shown.headPoints, 9.75);
    EXPECT_GT(shown.headPoints, 9.75 * 0.5);
    EXPECT_EQ(shown.tailPoints, shown.headPoints);
}

TEST(PaintPage, MapsTwipsOntoTheTargetAndKeepsTextsTransparent)
{
    // A black block with a text over it: an opaque text box would punch a
    // white hole into the block.
    PageModel page(6000, 8000);
    page.addFrame(1000, 1000, 3000, 1000).kind = PageItem::Kind::FilledFrame;
    page.addText(QStringLiteral("ТЕКСТ върху блока"), 1000, 1000, 3000, 1000, BoldItalic);

    QImage image(800, 900, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        paintPage(painter, page, QRectF(100, 50, 600, 800)); // 10 twips a pixel
    }
    auto dark = [&](const QRect& r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += qGray(image.pixel(x, y)) < 128;
        return double(n) / (r.width() * r.height());
    };
    // The block lands at (100 + 100, 50 + 100), 300 x 100 pixels.
    EXPECT_GT(dark(QRect(203, 153, 294, 94)), 0.98);
    EXPECT_LT(dark(QRect(100, 50, 95, 95)), 0.01);
    EXPECT_LT(dark(QRect(505, 50, 190, 800)), 0.01);
}

// The ink the printer places a page by is what the painter marks: each page
// of one item is painted a pixel to the twip and the box of its marked
// pixels compared with inkBounds, edge by edge.
TEST(InkBounds, AreWhatThePainterMarks)
{
    const QSize size(12000, 2400); // twips, and pixels
    QImage black(8, 8, QImage::Format_RGB32);
    black.fill(Qt::black);
    const FontSpec underlined{QStringLiteral("Arial"), 10, false, false, true};
    const FontSpec large{QStringLiteral("Arial"), 28, true, true};
    const QString ruled =
        QStringLiteral("Телефон:") + QString(100, QLatin1Char('_')) + QStringLiteral("e-mail:_");
    const struct {
        const char* what;
        std::function<void(PageModel&)> add;
    } cases[] = {
        {"a frame's pen lies half outside its box",
         [](PageModel& p) { p.addFrame(1000, 1000, 3000, 1000, 60); }},
        {"a filled frame",
         [](PageModel& p) { p.addFrame(1000, 1000, 3000, 1000, 30).kind = PageItem::Kind::FilledFrame; }},
        {"a slanting line ends flat at its points",
         [](PageModel& p) { p.addLine(1000, 300, 5000, 2100, 90); }},
        {"a long ruled text to its box's right edge",
         [&](PageModel& p) { p.addText(ruled, 100, 1000, 11800, 255).wrap = false; }},
        {"an italic letter overhangs a right-aligned box",
         [&](PageModel& p) {
             p.addText(QStringLiteral("Фирма Ж"), 1000, 500, 9000, 700, large, Qt::AlignRight);
         }},
        {"an italic letter overhangs the frame it is set in",
         [&](PageModel& p) {
             p.addFrame(1000, 500, 9000, 1000);
             p.addText(QStringLiteral("Фирма Ж"), 1000, 600, 9000, 700, large, Qt::AlignRight);
         }},
        {"an underline runs under leading blanks",
         [&](PageModel& p) { p.addText(QStringLiteral("     подпис"), 1000, 1000, 5000, 255, underlined); }},
        {"a second line is cut at its field's lower edge",
         [&](PageModel& p) {
             p.addField(QStringLiteral("F"), 1000, 300, 2600, 1200, large).text =
                 QStringLiteral("Дядо Йордан g");
         }},
        {"a first line overflows a box lower than a line",
         [&](PageModel& p) { p.addText(QStringLiteral("ДЪЛГО ЙЦ"), 1000, 300, 6000, 100, large); }},
        {"a picture fills its box", [&](PageModel& p) { p.addPicture(black, 2000, 500, 1000, 800); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PageModel page(size.width(), size.height());
        c.add(page);
        QImage image(size, QImage::Format_Grayscale8);
        image.fill(255);
        {
            QPainter painter(&image);
            paintPage(painter, page, QRectF(QPointF(0, 0), size));
        }
        QRect marked;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.constScanLine(y)[x] < 255)
                    marked |= QRect(x, y, 1, 1);
        ASSERT_FALSE(marked.isNull());
        const QRectF ink = inkBounds(page);
        // A pixel partly marked counts whole.
        EXPECT_NEAR(ink.left(), marked.left(), 1.5);
        EXPECT_NEAR(ink.top(), marked.top(), 1.5);
        EXPECT_NEAR(ink.right(), marked.left() + marked.width(), 1.5);
        EXPECT_NEAR(ink.bottom(), marked.top() + marked.height(), 1.5);
    }
    EXPECT_TRUE(inkBounds(PageModel(size.width(), size.height())).isNull());
}
