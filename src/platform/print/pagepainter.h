#pragma once

#include "pagemodel.h"

#include <QFont>
#include <QRectF>
#include <QStringList>

#include <vector>

class QPainter;

// A page laid out for painting: its texts wrapped and placed once, so that
// measuring its ink and painting it share the one layout. The page must
// outlive it.
class LaidOutPage
{
public:
    explicit LaidOutPage(const PageModel& page);
    ~LaidOutPage();
    LaidOutPage(const LaidOutPage&) = delete;
    LaidOutPage& operator=(const LaidOutPage&) = delete;

    // The box of everything the page marks, in twips of the page: lines and
    // frames with their pens, texts by their glyphs as laid out (wrapped,
    // cut at their box's lower edge), pictures by their boxes. Null for a
    // page that marks nothing. It may reach past the page's edges.
    QRectF inkBounds() const;

    // Draws the page on any painter device (screen, printer, PDF); texts
    // stay text. `target` is the device area that the whole page maps onto.
    void paint(QPainter& painter, const QRectF& target) const;

    // Where paint() puts the lines of item `index`'s text, in twips of the
    // page: each line with its baseline origin, advance, the font it is
    // drawn in and the box of its glyphs as drawn. A field that continues
    // another shows what the other could not hold ahead of its own text.
    // None for an item that is no text or shows none.
    struct PlacedLine {
        QString text;
        QPointF origin;
        double advance = 0;
        QFont font;
        QRectF ink;
    };
    std::vector<PlacedLine> placedLines(qsizetype index) const;

private:
    struct Text;
    static void drawText(QPainter& painter, const PageItem& item, const Text& text);

    const PageModel& page_;
    std::vector<Text> texts_; // one for each item; none laid out for other kinds
};

// The same, for a page painted or measured once.
void paintPage(QPainter& painter, const PageModel& page, const QRectF& target);
QRectF inkBounds(const PageModel& page);

// The font a page item is drawn with, sized in twips (a point is 20 twips),
// so that measuring in it gives twips whatever the device.
QFont pageFont(const FontSpec& style);

// The lines paintPage draws for a text in a box: wrapped at blanks (a word
// wider than the box is broken between characters), line breaks in the text
// kept, and only the lines that fit the box's height. The first line is kept
// even in a box lower than a line, so a tight design text never vanishes.
// Without `wrap` each line of the text is only cut at the box's edge.
QStringList layoutLines(const QString& text, const FontSpec& font, int widthTwips, int heightTwips,
                        bool wrap = true);
