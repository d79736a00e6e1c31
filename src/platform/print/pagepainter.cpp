#include "platform/print/pagepainter.h"

#include "platform/ui/twips.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QRegularExpression>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{

// Rounding in the font metrics must not push a text that just fits onto a
// further line.
constexpr double Slack = 0.5;

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QString trimmedRight(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && isBlank(s.at(n - 1)))
        --n;
    return s.left(n);
}

// Greedy wrap of one paragraph (no line breaks in it).
void wrapParagraph(const QString& text, const QFontMetricsF& fm, double width, QStringList& lines)
{
    const qsizetype n = text.size();
    qsizetype start = 0;
    while (start < n) {
        const QString rest = trimmedRight(text.mid(start));
        if (rest.isEmpty())
            break;
        if (fm.horizontalAdvance(rest) <= width + Slack) {
            lines.append(rest);
            break;
        }
        // The widest run up to a blank that fits.
        qsizetype breakAt = -1;
        for (qsizetype i = start + 1; i < n; ++i) {
            if (!isBlank(text.at(i)) || isBlank(text.at(i - 1)))
                continue;
            const QString candidate = trimmedRight(text.mid(start, i - start));
            if (candidate.isEmpty())
                continue;
            if (fm.horizontalAdvance(candidate) > width + Slack)
                break;
            breakAt = i;
        }
        if (breakAt >= 0) {
            lines.append(trimmedRight(text.mid(start, breakAt - start)));
            start = breakAt;
            while (start < n && isBlank(text.at(start)))
                ++start;
            continue;
        }
        // A word wider than the box: as many characters as fit, at least one.
        qsizetype take = 1;
        while (start + take < n && fm.horizontalAdvance(text.mid(start, take + 1)) <= width + Slack)
            ++take;
        lines.append(text.mid(start, take));
        start += take;
    }
}

// A text item as the painter lays it out: its lines with the baseline origin
// of each, and the clip that cuts a further line at the item's lower edge
// (null when nothing is cut).
struct PlacedText {
    QFont font;
    QStringList lines;
    QVector<QPointF> origins;
    QRectF clip;
};

PlacedText placeText(const PageItem& item)
{
    PlacedText placed;
    if (item.text.isEmpty())
        return placed;
    placed.lines = layoutLines(item.text, item.font, item.width, item.height, item.wrap);
    if (placed.lines.isEmpty())
        return placed;
    placed.font = pageFont(item.font);
    const QFontMetricsF fm(placed.font);

    const double spacing = fm.lineSpacing();
    const double block = (placed.lines.size() - 1) * spacing + fm.height();
    double y = item.top;
    if (item.align & Qt::AlignBottom)
        y += std::max(0.0, item.height - block);
    else if (item.align & Qt::AlignVCenter)
        y += std::max(0.0, (item.height - block) / 2);

    // A further line whose descenders reach past the field is cut off at its
    // lower edge, so it never runs into what lies below.
    if (placed.lines.size() > 1 && y + block > item.top + item.height + Slack)
        placed.clip = QRectF(item.left - item.width, item.top, 3.0 * item.width, item.height);
    for (const QString& line : placed.lines) {
        const double advance = fm.horizontalAdvance(line);
        double x = item.left;
        if (item.align & Qt::AlignRight)
            x += item.width - advance;
        else if (item.align & Qt::AlignHCenter)
            x += (item.width - advance) / 2;
        placed.origins.append(QPointF(x, y + fm.ascent()));
        y += spacing;
    }
    return placed;
}

void drawTextItem(QPainter& painter, const PageItem& item)
{
    const PlacedText placed = placeText(item);
    if (placed.lines.isEmpty())
        return;
    painter.save();
    if (!placed.clip.isNull())
        painter.setClipRect(placed.clip, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    painter.setFont(placed.font);
    painter.setPen(item.color);
    // Drawn at the baseline with no background: texts are transparent.
    for (qsizetype i = 0; i < placed.lines.size(); ++i)
        painter.drawText(placed.origins[i], placed.lines[i]);
    painter.restore();
}

// What a text item marks: its glyphs and underlines, inside its clip.
QRectF textInk(const PageItem& item)
{
    const PlacedText placed = placeText(item);
    if (placed.lines.isEmpty())
        return {};
    const QFontMetricsF fm(placed.font);
    QRectF ink;
    for (qsizetype i = 0; i < placed.lines.size(); ++i) {
        const QString& line = placed.lines[i];
        if (line.isEmpty())
            continue;
        const QPointF origin = placed.origins[i];
        // The glyph boxes give the height and the start; the end is the
        // line's advance (as drawn) and its last glyph's overhang, since the
        // glyph boxes drift from the advances along a long line.
        const double advance = fm.horizontalAdvance(line);
        QRectF glyphs = fm.tightBoundingRect(line);
        glyphs.setRight(std::max(glyphs.right(), advance - fm.rightBearing(line.back())));
        ink |= glyphs.translated(origin);
        // An underline runs under the whole line, blanks and all.
        if (placed.font.underline())
            ink |= QRectF(origin.x(), origin.y(), advance, fm.underlinePos() + fm.lineWidth());
    }
    return placed.clip.isNull() ? ink : ink & placed.clip;
}

// What a straight line of pen width `pen` marks from `from` to `to`: its
// flat ends stop at the points, its sides lie half a pen off the line.
QRectF lineInk(QPointF from, QPointF to, double pen)
{
    const QPointF along = to - from;
    const double length = std::hypot(along.x(), along.y());
    if (length == 0)
        return {};
    const QPointF side = QPointF(-along.y(), along.x()) * (pen / 2 / length);
    const double xs[] = {from.x() + side.x(), from.x() - side.x(), to.x() + side.x(), to.x() - side.x()};
    const double ys[] = {from.y() + side.y(), from.y() - side.y(), to.y() + side.y(), to.y() - side.y()};
    const auto [left, right] = std::minmax_element(std::begin(xs), std::end(xs));
    const auto [top, bottom] = std::minmax_element(std::begin(ys), std::end(ys));
    return QRectF(QPointF(*left, *top), QPointF(*right, *bottom));
}

double penWidth(int penTwips)
{
    return std::max(penTwips, 1);
}

QPen pagePen(int penTwips)
{
    QPen pen(Qt::black);
    pen.setWidthF(penWidth(penTwips));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

} // namespace

QFont pageFont(const FontSpec& style)
{
    QFont font = windowFont(style.family, style.points, style.bold, style.italic, style.underline);
    font.setPixelSize(std::max(1, int(std::lround(style.points * 20))));
    // Unhinted outlines measure alike on screen, printer and PDF.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QStringList layoutLines(const QString& text, const FontSpec& font, int widthTwips, int heightTwips, bool wrap)
{
    QStringList lines;
    if (text.isEmpty())
        return lines;
    const QFontMetricsF fm(pageFont(font));
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    for (const QString& paragraph : text.split(breaks)) {
        const qsizetype before = lines.size();
        if (wrap) {
            wrapParagraph(paragraph, fm, widthTwips, lines);
        } else {
            // As many characters as fit, at least one.
            const QString line = trimmedRight(paragraph);
            qsizetype take = std::min<qsizetype>(1, line.size());
            while (take < line.size() && fm.horizontalAdvance(line.left(take + 1)) <= widthTwips + Slack)
                ++take;
            if (take > 0)
                lines.append(trimmedRight(line.left(take)));
        }
        if (lines.size() == before)
            lines.append(QString());
    }
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    // A line stays when its letters stand in the box down to their baseline
    // (line i at i * spacing + ascent): a field sized for two lines shows two,
    // and only descenders may reach past its lower edge. Lines below go.
    const double spacing = fm.lineSpacing();
    const double ascent = fm.ascent();
    qsizetype fit = 1;
    while (fit < lines.size() && fit * spacing + ascent <= heightTwips + Slack)
        ++fit;
    if (lines.size() > fit)
        lines.erase(lines.begin() + fit, lines.end());
    return lines;
}

void paintPage(QPainter& painter, const PageModel& page, const QRectF& target)
{
    if (page.widthTwips() <= 0 || page.heightTwips() <= 0 || target.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setBackgroundMode(Qt::TransparentMode);
    // From here on the painter's units are twips.
    painter.translate(target.topLeft());
    painter.scale(target.width() / page.widthTwips(), target.height() / page.heightTwips());

    for (const PageItem& item : page.items()) {
        switch (item.kind) {
        case PageItem::Kind::Text:
        case PageItem::Kind::Field:
            drawTextItem(painter, item);
            break;
        case PageItem::Kind::Line:
            painter.setPen(pagePen(item.penTwips));
            painter.drawLine(QPointF(item.left, item.top),
                             QPointF(item.left + item.width, item.top + item.height));
            break;
        case PageItem::Kind::Frame:
            painter.setPen(pagePen(item.penTwips));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(item.left, item.top, item.width, item.height));
            break;
        case PageItem::Kind::FilledFrame:
            painter.setPen(pagePen(item.penTwips));
            painter.setBrush(Qt::black);
            painter.drawRect(QRectF(item.left, item.top, item.width, item.height));
            painter.setBrush(Qt::NoBrush);
            break;
        case PageItem::Kind::Picture:
            painter.drawImage(QRectF(item.left, item.top, item.width, item.height), item.picture);
            break;
        }
    }
    painter.restore();
}

QRectF inkBounds(const PageModel& page)
{
    QRectF ink;
    if (page.widthTwips() <= 0 || page.heightTwips() <= 0)
        return ink;
    for (const PageItem& item : page.items()) {
        const QRectF box = QRectF(item.left, item.top, item.width, item.height).normalized();
        switch (item.kind) {
        case PageItem::Kind::Text:
        case PageItem::Kind::Field:
            ink |= textInk(item);
            break;
        case PageItem::Kind::Line:
            ink |= lineInk(QPointF(item.left, item.top), QPointF(item.left + item.width, item.top + item.height),
                           penWidth(item.penTwips));
            break;
        case PageItem::Kind::Frame:
        case PageItem::Kind::FilledFrame: {
            // The pen is centred on the outline, mitred at the corners.
            const double half = penWidth(item.penTwips) / 2;
            ink |= box.adjusted(-half, -half, half, half);
            break;
        }
        case PageItem::Kind::Picture:
            if (!item.picture.isNull())
                ink |= box;
            break;
        }
    }
    return ink;
}
