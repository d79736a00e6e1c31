/*
 * Paints a widget's window into an image under a title strip inside a one-pixel grey frame. On
 * request it also puts numbered red marks on chosen controls, with a legend of their tooltips and
 * notes in one or two columns below. buttonMarks picks the controls and orders them, markedPicture
 * draws them over windowPicture's image, and savePicture reduces the result to a 256-colour
 * palette before writing the PNG. Mark positions are taken in the window's own coordinates, so
 * markedPicture must add the same frame-and-strip offset that windowPicture uses when it places
 * the grab.
 */
#include "picture.h"

#include <QAbstractButton>
#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace
{
const int kStrip = 26;   // the title strip's height
const int kMargin = 16;  // around the window in a marked picture
const int kRadius = 9;   // of a mark
const int kColumn = 470; // a legend column's width
const QColor kMarkColour(0xc0, 0x28, 0x28);

QFont font(int points, bool bold = false, bool italic = false)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPointSize(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

// A filled circle of radius kRadius with a white rim, and the number centred in its 18-pixel
// square; numbers of two digits take a smaller font so they fit.
void drawMark(QPainter& p, QPoint centre, int number)
{
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(kMarkColour);
    p.drawEllipse(centre, kRadius, kRadius);
    p.setFont(font(number > 9 ? 7 : 8, true));
    p.drawText(QRect(centre.x() - kRadius, centre.y() - kRadius, 2 * kRadius, 2 * kRadius), Qt::AlignCenter,
               QString::number(number));
}

struct LegendItem {
    int number;
    QString first;
    QString second;
    bool tipless;
};

// The height a legend item takes. It is the first text wrapped at 9 points plus the italic note
// when there is one, both measured within the column less the mark's width. The result is never
// less than a mark's diameter, plus 8 pixels of gap. E.g. a one-line text 15 high gives max(15,
// 18) + 8 = 26.
int itemHeight(const LegendItem& item)
{
    // The width left for text: 470 - 27 = 443 pixels.
    const int text = kColumn - 3 * kRadius;
    int h = QFontMetrics(font(9)).boundingRect(QRect(0, 0, text, 1000), Qt::TextWordWrap, item.first).height();
    if (!item.second.isEmpty())
        h += QFontMetrics(font(8, false, true))
                 .boundingRect(QRect(0, 0, text, 1000), Qt::TextWordWrap, item.second)
                 .height();
    return std::max(h, 2 * kRadius) + 8;
}

// Draws the mark at the item's top left and the texts to its right, at the width itemHeight
// measures; markedPicture moves down by itemHeight, so a change of font or width here must be
// matched there.
void drawItem(QPainter& p, QPoint at, const LegendItem& item)
{
    drawMark(p, at + QPoint(kRadius, kRadius), item.number);
    const int left = at.x() + 3 * kRadius;
    const int text = kColumn - 3 * kRadius;
    p.setPen(item.tipless ? Qt::darkGray : Qt::black);
    p.setFont(item.tipless ? font(9, false, true) : font(9));
    // The wrapped first text's extent is measured so the note can start one pixel below its last
    // line.
    const QRect first = p.boundingRect(QRect(left, at.y(), text, 1000), Qt::TextWordWrap, item.first);
    p.drawText(QRect(left, at.y(), text, 1000), Qt::TextWordWrap, item.first);
    if (item.second.isEmpty())
        return;
    p.setPen(QColor(0x44, 0x44, 0x44));
    p.setFont(font(8, false, true));
    p.drawText(QRect(left, first.bottom() + 1, text, 1000), Qt::TextWordWrap, item.second);
}
// A window has few colours besides the edges of its letters: the 256 most
// frequent keep the picture as it is and the file a quarter of the size.
QImage withPalette(const QImage& image)
{
    // In 32-bit RGB every pixel reads as one QRgb, which can serve as a hash key for counting.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> count;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            ++count[line[x]];
    }
    QVector<QRgb> colours = count.keys().toVector();
    // The same picture gives the same file: ties go by the colour itself.
    std::sort(colours.begin(), colours.end(),
              [&](QRgb a, QRgb b) { return count[a] != count[b] ? count[a] > count[b] : a < b; });
    // At most 256 colours, the most an 8-bit index can address.
    colours.resize(std::min<qsizetype>(colours.size(), 256));
    auto distance = [](QRgb a, QRgb b) {
        const int r = qRed(a) - qRed(b), g = qGreen(a) - qGreen(b), bl = qBlue(a) - qBlue(b);
        return r * r + g * g + bl * bl;
    };
    // Each distinct colour maps to the nearest kept colour by squared RGB distance, so a kept
    // colour maps to itself. Only a strictly smaller distance replaces `best`, so when two are
    // equally near, the earlier and more frequent one wins.
    QHash<QRgb, uchar> index;
    for (auto it = count.cbegin(); it != count.cend(); ++it) {
        int best = 0;
        for (int i = 1; i < colours.size(); ++i)
            if (distance(it.key(), colours[i]) < distance(it.key(), colours[best]))
                best = i;
        index.insert(it.key(), uchar(best));
    }
    // Every pixel is written through `index`, which holds every colour that was counted, so no
    // pixel is left unset.
    QImage out(rgb.size(), QImage::Format_Indexed8);
    out.setColorTable(colours);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* to = out.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x)
            to[x] = index.value(line[x]);
    }
    return out;
}
} // namespace

// The image is the grab plus a one-pixel border left, right and below, and the strip on top. The
// dark fill is what stays as that border, and the strip's light fill starts at 1 so its top edge
// stays dark too. E.g. a 400×300 window gives 402 × (300 + 26 + 1) = 402×327.
QImage windowPicture(QWidget* window)
{
    const QPixmap shown = window->grab();
    QImage image(shown.width() + 2, shown.height() + kStrip + 1, QImage::Format_RGB32);
    image.fill(QColor(0x60, 0x60, 0x60));
    QPainter p(&image);
    p.fillRect(QRect(1, 1, shown.width(), kStrip - 1), QColor(0xe4, 0xe4, 0xe4));
    p.setPen(Qt::black);
    p.setFont(font(10, true));
    // The title keeps 8 pixels clear at each side and is cut with an ellipsis when it is wider
    // than that.
    const QRect title(8, 1, shown.width() - 16, kStrip - 1);
    p.drawText(title, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(p.font()).elidedText(window->windowTitle(), Qt::ElideRight, title.width()));
    // The window lands at (1, kStrip); markedPicture relies on this offset when it places marks.
    p.drawPixmap(1, kStrip, shown);
    return image;
}

QImage markedPicture(QWidget* window, const QVector<Mark>& marks)
{
    const QImage shown = windowPicture(window);
    QVector<LegendItem> items;
    QVector<QPoint> places;
    for (const Mark& m : marks) {
        // A control that is missing or hidden is reported and skipped. Numbers come from
        // items.size() + 1, so they stay consecutive over the controls that are drawn.
        auto* control = window->findChild<QWidget*>(m.control);
        if (!control || !control->isVisibleTo(window)) {
            std::fprintf(stderr, "pictures: no control %s shown in %s\n", qPrintable(m.control),
                         qPrintable(window->objectName()));
            continue;
        }
        const QString tip = control->toolTip();
        items.append({int(items.size()) + 1, tip.isEmpty() ? QStringLiteral("(без подсказка)") : tip, m.note,
                      tip.isEmpty()});
        // A mark beside a control too small to carry one (a tick box), else on its corner.
        const QPoint corner = control->mapTo(window, QPoint(0, 0));
        // A control narrower than 27 pixels gets its mark left of it, about level with its middle;
        // any other gets it on its top-left corner.
        places.append(control->width() < 3 * kRadius
                          ? corner + QPoint(-kRadius - 3, control->height() / 2 - kRadius + 2)
                          : corner);
    }
    // More than 8 items take two columns, and perColumn rounds up: 11 items give 6 in the first
    // column and 5 in the second.
    const int columns = items.size() > 8 ? 2 : 1;
    const int perColumn = int((items.size() + columns - 1) / columns);
    QVector<int> columnHeight(columns, 0);
    for (int i = 0; i < items.size(); ++i)
        columnHeight[i / perColumn] += itemHeight(items[i]);
    // The legend is as tall as its taller column, and 0 with no items, when no mark was drawn.
    const int legendHeight = items.isEmpty() ? 0 : *std::max_element(columnHeight.begin(), columnHeight.end());
    // The picture is as wide as the window or the legend, whichever is wider, plus a margin each
    // side: two columns give max(window, 2·470 + 16) + 32, at least 988.
    const int width = std::max(shown.width(), columns * kColumn + (columns - 1) * kMargin) + 2 * kMargin;

    // Three margins in height: above the window, between it and the legend, and below.
    QImage image(width, shown.height() + legendHeight + 3 * kMargin, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The window is centred across the width, which the legend may have widened.
    const QPoint origin((width - shown.width()) / 2, kMargin);
    p.drawImage(origin, shown);
    for (int i = 0; i < items.size(); ++i)
        drawMark(p, origin + QPoint(1, kStrip) + places[i] + QPoint(2, 2), items[i].number);
    // Each column starts one margin below the window picture, and each grows by its own items.
    QVector<int> y(columns, shown.height() + 2 * kMargin);
    const int legendLeft = (width - (columns * kColumn + (columns - 1) * kMargin)) / 2;
    for (int i = 0; i < items.size(); ++i) {
        const int c = i / perColumn;
        drawItem(p, QPoint(legendLeft + c * (kColumn + kMargin), y[c]), items[i]);
        y[c] += itemHeight(items[i]);
    }
    return image;
}

QVector<Mark> buttonMarks(QWidget* window, const QVector<Mark>& notes, int column)
{
    QVector<QWidget*> controls;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->isVisibleTo(window) && !b->toolTip().isEmpty())
            controls.append(b);
    // Controls named in `notes` are added even without a tooltip, after the buttons; markedPicture
    // later drops any of them that are hidden.
    for (const Mark& n : notes)
        if (auto* c = window->findChild<QWidget*>(n.control); c && !controls.contains(c))
            controls.append(c);
    // Top to bottom; controls a few pixels apart in height are one row, read left to right.
    auto at = [window](QWidget* w) { return w->mapTo(window, QPoint(0, 0)); };
    // A stable sort by y, so controls at the same height keep findChildren's order until the rows
    // are sorted by x below.
    std::stable_sort(controls.begin(), controls.end(), [&](QWidget* a, QWidget* b) { return at(a).y() < at(b).y(); });
    // Controls left of `column` go first in their top-to-bottom order; with column 0 only a
    // control at a negative x would move.
    const auto rest = std::stable_partition(controls.begin(), controls.end(),
                                            [&](QWidget* w) { return at(w).x() < column; });
    // Only the controls after the left column are grouped into rows. A row takes every following
    // control whose top is within 6 pixels of the row's first one, e.g. tops 40, 43, 46 form a row
    // and 50 starts the next; each row is then ordered left to right.
    for (qsizetype row = rest - controls.begin(); row < controls.size();) {
        qsizetype end = row + 1;
        while (end < controls.size() && at(controls[end]).y() - at(controls[row]).y() <= 6)
            ++end;
        std::stable_sort(controls.begin() + row, controls.begin() + end,
                         [&](QWidget* a, QWidget* b) { return at(a).x() < at(b).x(); });
        row = end;
    }
    QVector<Mark> marks;
    for (QWidget* c : controls) {
        Mark m{c->objectName(), {}};
        // When the same objectName is in `notes` twice, the last note wins.
        for (const Mark& n : notes)
            if (n.control == m.control)
                m.note = n.note;
        marks.append(m);
    }
    return marks;
}

bool savePicture(const QImage& image, const QString& folder, const QString& name)
{
    const QString path = QDir(folder).filePath(name);
    if (withPalette(image).save(path, "PNG", 9))
        return true;
    std::fprintf(stderr, "pictures: %s could not be written\n", qPrintable(path));
    return false;
}
