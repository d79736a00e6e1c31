#include "platform/print/pagepainter.h"

#include "platform/ui/twips.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPen>
#include <QRawFont>
#include <QRegularExpression>
#include <QTextLayout>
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

// A text wrapped into lines, each with where it starts in the text.
struct Wrapped {
    QStringList lines;
    QVector<qsizetype> starts;
    void append(const QString& line, qsizetype start)
    {
        lines.append(line);
        starts.append(start);
    }
};

// Greedy wrap of one paragraph (no line breaks in it) that starts at
// `offset` of the whole text.
void wrapParagraph(const QString& text, qsizetype offset, const QFontMetricsF& fm, double width, Wrapped& out)
{
    const qsizetype n = text.size();
    qsizetype start = 0;
    while (start < n) {
        const QString rest = trimmedRight(text.mid(start));
        if (rest.isEmpty())
            break;
        if (fm.horizontalAdvance(rest) <= width + Slack) {
            out.append(rest, offset + start);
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
            out.append(trimmedRight(text.mid(start, breakAt - start)), offset + start);
            start = breakAt;
            while (start < n && isBlank(text.at(start)))
                ++start;
            continue;
        }
        // A word wider than the box: as many characters as fit, at least one.
        qsizetype take = 1;
        while (start + take < n && fm.horizontalAdvance(text.mid(start, take + 1)) <= width + Slack)
            ++take;
        out.append(text.mid(start, take), offset + start);
        start += take;
    }
}

// Whether the item is a text (fixed or a field).
bool isText(const PageItem& item)
{
    return item.kind == PageItem::Kind::Text || item.kind == PageItem::Kind::Field;
}

// What the glyphs of `line` mark when drawn at `baseline` (the origin of
// drawText), each glyph cut by `clip` unless that is null. Measured glyph by
// glyph where the layout puts them: the font's boxes of a whole string drift
// from the drawn advances along a long line.
QRectF glyphInk(const QString& line, const QFont& font, QPointF baseline, const QRectF& clip)
{
    QTextLayout layout(line, font);
    layout.beginLayout();
    const QTextLine row = layout.createLine();
    layout.endLayout();
    const QPointF shift = baseline - QPointF(0, row.ascent());
    QRectF ink;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        const QVector<quint32> glyphs = run.glyphIndexes();
        const QVector<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            QRectF box = raw.boundingRect(glyphs[i]);
            if (box.isEmpty())
                continue; // a blank
            box.translate(positions[i] + shift);
            ink |= clip.isNull() ? box : box & clip;
        }
    }
    return ink;
}

// What a straight line of pen width `pen` marks from `from` to `to`: its
// flat ends stop at the points, its sides lie half a pen off the line.
QRectF strokeInk(QPointF from, QPointF to, double pen)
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

namespace
{

// The lines of `text` that its box shows, and the rest of the text from
// the first line that falls below the box (empty when all of it shows).
struct BoxLines {
    QStringList lines;
    QString rest;
};

BoxLines layoutText(const QString& text, const FontSpec& font, int widthTwips, int heightTwips, bool wrap)
{
    BoxLines box;
    if (text.isEmpty())
        return box;
    const QFontMetricsF fm(pageFont(font));
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    Wrapped wrapped;
    qsizetype from = 0;
    for (;;) {
        const QRegularExpressionMatch next = breaks.match(text, from);
        const qsizetype end = next.hasMatch() ? next.capturedStart() : text.size();
        const QString paragraph = text.mid(from, end - from);
        const qsizetype before = wrapped.lines.size();
        if (wrap) {
            wrapParagraph(paragraph, from, fm, widthTwips, wrapped);
        } else {
            // As many characters as fit, at least one.
            const QString line = trimmedRight(paragraph);
            qsizetype take = std::min<qsizetype>(1, line.size());
            while (take < line.size() && fm.horizontalAdvance(line.left(take + 1)) <= widthTwips + Slack)
                ++take;
            if (take > 0)
                wrapped.append(trimmedRight(line.left(take)), from);
        }
        if (wrapped.lines.size() == before)
            wrapped.append(QString(), from);
        if (!next.hasMatch())
            break;
        from = next.capturedEnd();
    }
    while (!wrapped.lines.isEmpty() && wrapped.lines.last().isEmpty()) {
        wrapped.lines.removeLast();
        wrapped.starts.removeLast();
    }

    // A line stays when its letters stand in the box down to their baseline
    // (line i at i * spacing + ascent): a field sized for two lines shows two,
    // and only descenders may reach past its lower edge. Lines below go.
    const double spacing = fm.lineSpacing();
    const double ascent = fm.ascent();
    qsizetype fit = 1;
    while (fit < wrapped.lines.size() && fit * spacing + ascent <= heightTwips + Slack)
        ++fit;
    if (wrapped.lines.size() > fit) {
        box.rest = text.mid(wrapped.starts[fit]);
        wrapped.lines.erase(wrapped.lines.begin() + fit, wrapped.lines.end());
    }
    box.lines = wrapped.lines;
    return box;
}

// A field's text after the text carried over from the field before it.
QString carriedAhead(const QString& carried, const QString& own)
{
    if (carried.isEmpty())
        return own;
    return own.trimmed().isEmpty() ? carried : carried + QLatin1Char(' ') + own;
}

// The smallest share of its size a continued text may take to fit.
constexpr double SmallestShare = 0.5;
constexpr double ShareStep = 0.025;

} // namespace

QStringList layoutLines(const QString& text, const FontSpec& font, int widthTwips, int heightTwips, bool wrap)
{
    return layoutText(text, font, widthTwips, heightTwips, wrap).lines;
}

// A text item as the painter lays it out: its lines with the baseline origin
// and advance of each, and the clip that cuts a further line at the item's
// lower edge (null when nothing is cut).
struct LaidOutPage::Text {
    QFont font;
    QStringList lines;
    QVector<QPointF> origins;
    QVector<double> advances;
    QRectF clip;
    // Room that holds every glyph of a line around its advance and the
    // font's ascent and descent: half an em, far more than any overhang.
    QRectF reach(qsizetype line) const
    {
        const double margin = font.pixelSize() / 2.0;
        const QPointF at = origins[line];
        const QRectF room(at.x() - margin, at.y() - ascent - margin, advances[line] + 2 * margin,
                          ascent + descent + 2 * margin);
        return clip.isNull() ? room : room & clip;
    }
    double ascent = 0;
    double descent = 0;
};

namespace
{

// The item named `name` (without regard to case), or -1.
qsizetype indexOfItem(const QVector<PageItem>& items, const QString& name)
{
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The fields a text runs through from item `head` on: the head, the field
// it continues in, and so on; a name that leads back or to no text ends it.
std::vector<qsizetype> chainFrom(const QVector<PageItem>& items, qsizetype head)
{
    std::vector<qsizetype> chain{head};
    for (;;) {
        const QString& next = items[chain.back()].continuedIn;
        const qsizetype k = next.isEmpty() ? -1 : indexOfItem(items, next);
        if (k < 0 || !isText(items[k]) || std::find(chain.begin(), chain.end(), k) != chain.end())
            return chain;
        chain.push_back(k);
    }
}

} // namespace

LaidOutPage::LaidOutPage(const PageModel& page) : page_(page)
{
    const QVector<PageItem>& items = page.items();
    texts_.resize(size_t(items.size()));
    // The lines each text shows, and in which type.
    std::vector<QStringList> lines(size_t(items.size()));
    std::vector<FontSpec> fonts(size_t(items.size()));
    std::vector<bool> laidOut(size_t(items.size()), false);
    // A text that runs through several fields steps down in size, all its
    // fields together, until none of it is left over.
    auto layOutFrom = [&](qsizetype head) {
        const std::vector<qsizetype> chain = chainFrom(items, head);
        for (int step = 0;; ++step) {
            const double share = 1 - step * ShareStep;
            QString carried;
            for (const qsizetype k : chain) {
                FontSpec font = items[k].font;
                if (chain.size() > 1)
                    font.points *= share;
                const BoxLines box = layoutText(carriedAhead(carried, items[k].text), font, items[k].width,
                                                items[k].height, items[k].wrap);
                lines[size_t(k)] = box.lines;
                fonts[size_t(k)] = font;
                laidOut[size_t(k)] = true;
                carried = box.rest;
            }
            if (chain.size() == 1 || carried.isEmpty() || share - ShareStep < SmallestShare)
                return;
        }
    };
    std::vector<bool> continuesAnother(size_t(items.size()), false);
    for (const PageItem& item : items)
        if (isText(item) && !item.continuedIn.isEmpty())
            if (const qsizetype k = indexOfItem(items, item.continuedIn); k >= 0)
                continuesAnother[size_t(k)] = true;
    for (qsizetype i = 0; i < items.size(); ++i)
        if (isText(items[i]) && !continuesAnother[size_t(i)])
            layOutFrom(i);
    // Fields that only continue one another, in a ring, start where they stand.
    for (qsizetype i = 0; i < items.size(); ++i)
        if (isText(items[i]) && !laidOut[size_t(i)])
            layOutFrom(i);

    for (qsizetype i = 0; i < items.size(); ++i) {
        const PageItem& item = items[i];
        Text& text = texts_[size_t(i)];
        text.lines = lines[size_t(i)];
        if (text.lines.isEmpty())
            continue;
        text.font = pageFont(fonts[size_t(i)]);
        const QFontMetricsF fm(text.font);
        text.ascent = fm.ascent();
        text.descent = fm.descent();

        const double spacing = fm.lineSpacing();
        const double block = (text.lines.size() - 1) * spacing + fm.height();
        double y = item.top;
        if (item.align & Qt::AlignBottom)
            y += std::max(0.0, item.height - block);
        else if (item.align & Qt::AlignVCenter)
            y += std::max(0.0, (item.height - block) / 2);

        // A further line whose descenders reach past the field is cut off at
        // its lower edge, so it never runs into what lies below.
        if (text.lines.size() > 1 && y + block > item.top + item.height + Slack)
            text.clip = QRectF(item.left - item.width, item.top, 3.0 * item.width, item.height);
        for (const QString& line : text.lines) {
            const double advance = fm.horizontalAdvance(line);
            double x = item.left;
            if (item.align & Qt::AlignRight)
                x += item.width - advance;
            else if (item.align & Qt::AlignHCenter)
                x += (item.width - advance) / 2;
            text.origins.append(QPointF(x, y + fm.ascent()));
            text.advances.append(advance);
            y += spacing;
        }
    }
}

LaidOutPage::~LaidOutPage() = default;

std::vector<LaidOutPage::PlacedLine> LaidOutPage::placedLines(qsizetype index) const
{
    std::vector<PlacedLine> placed;
    if (index < 0 || size_t(index) >= texts_.size())
        return placed;
    const Text& text = texts_[size_t(index)];
    for (qsizetype i = 0; i < text.lines.size(); ++i)
        placed.push_back(PlacedLine{text.lines[i], text.origins[i], text.advances[i], text.font,
                                    glyphInk(text.lines[i], text.font, text.origins[i], text.clip)});
    return placed;
}

QRectF LaidOutPage::inkBounds() const
{
    QRectF ink;
    if (page_.widthTwips() <= 0 || page_.heightTwips() <= 0)
        return ink;
    // Lines, frames and pictures first: they cost nothing to measure, and a
    // line of text that lies well inside what they mark need not be.
    for (const PageItem& item : page_.items()) {
        const QRectF box = QRectF(item.left, item.top, item.width, item.height).normalized();
        switch (item.kind) {
        case PageItem::Kind::Text:
        case PageItem::Kind::Field:
            break;
        case PageItem::Kind::Line:
            ink |=
                strokeInk(QPointF(item.left, item.top),
                          QPointF(item.left + item.width, item.top + item.height), penWidth(item.penTwips));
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
    for (const Text& text : texts_) {
        for (qsizetype i = 0; i < text.lines.size(); ++i) {
            const QString& line = text.lines[i];
            if (line.isEmpty() || (!ink.isNull() && ink.contains(text.reach(i))))
                continue;
            ink |= glyphInk(line, text.font, text.origins[i], text.clip);
            // An underline runs under the whole line, leading blanks and all.
            if (text.font.underline()) {
                const QFontMetricsF fm(text.font);
                const QRectF under(text.origins[i],
                                   QSizeF(text.advances[i], fm.underlinePos() + fm.lineWidth()));
                ink |= text.clip.isNull() ? under : under & text.clip;
            }
        }
    }
    return ink;
}

void LaidOutPage::paint(QPainter& painter, const QRectF& target) const
{
    if (page_.widthTwips() <= 0 || page_.heightTwips() <= 0 || target.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setBackgroundMode(Qt::TransparentMode);
    // From here on the painter's units are twips.
    painter.translate(target.topLeft());
    painter.scale(target.width() / page_.widthTwips(), target.height() / page_.heightTwips());

    for (qsizetype i = 0; i < page_.items().size(); ++i) {
        const PageItem& item = page_.items()[i];
        switch (item.kind) {
        case PageItem::Kind::Text:
        case PageItem::Kind::Field:
            drawText(painter, item, texts_[size_t(i)]);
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

void LaidOutPage::drawText(QPainter& painter, const PageItem& item, const Text& text)
{
    if (text.lines.isEmpty())
        return;
    painter.save();
    if (!text.clip.isNull())
        painter.setClipRect(text.clip, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    painter.setFont(text.font);
    painter.setPen(item.color);
    // Drawn at the baseline with no background: texts are transparent.
    for (qsizetype i = 0; i < text.lines.size(); ++i)
        painter.drawText(text.origins[i], text.lines[i]);
    painter.restore();
}

void paintPage(QPainter& painter, const PageModel& page, const QRectF& target)
{
    LaidOutPage(page).paint(painter, target);
}

QRectF inkBounds(const PageModel& page)
{
    return LaidOutPage(page).inkBounds();
}
