#pragma once

#include <QPageSize>
#include <QRectF>
#include <QSizeF>

// Pages are printed and written on A4 sheets, at their true size.
QPageSize sheetSize();

// The printable area of a PDF sheet: the sheet less the margin an ordinary
// desktop printer leaves (points, in sheet coordinates).
QRectF pdfPrintableArea();

// Where a page of `page` size sits on a sheet of `sheet` size whose printer
// can print only inside `printable` (all in points, sheet coordinates): at
// its true size, centred on the sheet, and moved inside the printable area
// where centring would put an edge outside it. A page longer than the
// printable area in a direction is centred in it that way.
QRectF placeOnSheet(const QSizeF& page, const QRectF& printable, const QSizeF& sheet);
