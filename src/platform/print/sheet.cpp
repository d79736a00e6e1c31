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

QRectF placeOnSheet(const QSizeF& page, const QRectF& printable, const QSizeF& sheet)
{
    const double left = placeSpan(page.width(), printable.left(), printable.right(), sheet.width());
    const double top = placeSpan(page.height(), printable.top(), printable.bottom(), sheet.height());
    return QRectF(QPointF(left, top), page);
}
