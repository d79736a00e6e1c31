#include "platform/print/pagepainter.h"

#include "platform/ui/twips.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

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

void drawTextItem(QPainter& painter, const PageItem& item)
{
    if (item.text.isEmpty())
        return;
    const QFont font = pageFont(item.font);
    const QFontMetricsF fm(font);
    const QStringList lines = layoutLines(item.text, item.font, item.width, item.height, item.wrap);
    if (lines.isEmpty())
        return;

    const double spacing = fm.lineSpacing();
    const double block = (lines.size() - 1) * spacing + fm.height();
    double y = item.top;
    if (item.align & Qt::AlignBottom)
        y += std::max(0.0, item.height - block);
    else if (item.align & Qt::AlignVCenter)
        y += std::max(0.0, (item.height - block) / 2);

    painter.save();
    // A further line whose descenders reach past the field is cut off at its
    // lower edge, so it never runs into what lies below.
    if (lines.size() > 1 && y + block > item.top + item.height + Slack)
        painter.setClipRect(QRectF(item.left - item.width, item.top, 3.0 * item.width, item.height),
                            painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    painter.setFont(font);
    painter.setPen(item.color);
    for (const QString& line : lines) {
        const double advance = fm.horizontalAdvance(line);
        double x = item.left;
        if (item.align & Qt::AlignRight)
            x += item.width - advance;
        else if (item.align & Qt::AlignHCenter)
            x += (item.width - advance) / 2;
        // Drawn at the baseline with no background: texts are transparent.
        painter.drawText(QPointF(x, y + fm.ascent()), line);
        y += spacing;
    }
    painter.restore();
}

QPen pagePen(int penTwips)
{
    QPen pen(Qt::black);
    pen.setWidthF(std::max(penTwips, 1));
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
