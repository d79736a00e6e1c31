#include "testpage.h"

#include "platform/print/pagepainter.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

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
    for (const Case c : {Case{255, 1}, Case{435, 2}, Case{495, 2}, Case{675, 3}, Case{735, 3}, Case{100, 1}}) {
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
