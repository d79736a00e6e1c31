#include "platform/print/sheet.h"

#include <algorithm>

namespace
{

// A quarter of an inch, the widest margin of common desktop printers.
constexpr double kPdfMarginPoints = 18.0;

// The start of a span of `length` centred in [0, sheet], kept inside [low, high].
double placeSpan(double length, double low, double high, double sheet)
{
    // Longer than the printable span: centred in it, so that the page's blank
    // edges, not its text, fall outside.
    if (length > high - low)
        return low + (high - low - length) / 2.0;
    return std::clamp((sheet - length) / 2.0, low, high - length);
}

// The start of a span placed at `start` whose ink runs over [inkLow, inkHigh]
// of it, moved just enough for the ink to lie inside [low, high].
double moveInkIn(double start, double inkLow, double inkHigh, double low, double high)
{
    if (start + inkLow < low)
        return low - inkLow;
    if (start + inkHigh > high)
        return high - inkHigh;
    return start;
}

} // namespace

QPageSize sheetSize()
{
    return QPageSize(QPageSize::A4);
}

QRectF pdfPrintableArea()
{
    const QSizeF sheet = sheetSize().size(QPageSize::Point);
    return QRectF(QPointF(0, 0), sheet).adjusted(kPdfMarginPoints, kPdfMarginPoints, -kPdfMarginPoints,
                                                 -kPdfMarginPoints);
}

QRectF placeOnSheet(const QSizeF& page, const QRectF& ink, const QRectF& printable, const QSizeF& sheet)
{
    double left = placeSpan(page.width(), printable.left(), printable.right(), sheet.width());
    double top = placeSpan(page.height(), printable.top(), printable.bottom(), sheet.height());
    if (ink.isNull())
        return QRectF(QPointF(left, top), page);
    const double scale = std::min({1.0, printable.width() / ink.width(), printable.height() / ink.height()});
    if (scale < 1.0) {
        const QPointF origin = printable.center() - ink.center() * scale;
        return QRectF(origin, page * scale);
    }
    left = moveInkIn(left, ink.left(), ink.right(), printable.left(), printable.right());
    top = moveInkIn(top, ink.top(), ink.bottom(), printable.top(), printable.bottom());
    return QRectF(QPointF(left, top), page);
}
