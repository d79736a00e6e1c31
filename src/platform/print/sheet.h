#pragma once

#include <QPageSize>
#include <QRectF>
#include <QSizeF>

// Pages are printed and written on A4 sheets.
QPageSize sheetSize();

// The printable area of a PDF sheet: the sheet less the margin an ordinary
// desktop printer leaves (points, in sheet coordinates).
QRectF pdfPrintableArea();

// Where a page of `page` size whose ink covers `ink` (its marks, in points
// of the page, null for none) goes on a sheet of `sheet` size whose printer
// can print only inside `printable` (points, sheet coordinates): the rect
// the whole page maps onto. A page whose ink fits the printable area keeps
// its true size: centred on the sheet, or in the printable area where that
// is smaller than the page, then moved in as far as its ink would cross the
// area's edge. A page whose ink is wider or taller than the area is shrunk
// just enough for the ink to fit, with the ink centred in the area.
QRectF placeOnSheet(const QSizeF& page, const QRectF& ink, const QRectF& printable, const QSizeF& sheet);
