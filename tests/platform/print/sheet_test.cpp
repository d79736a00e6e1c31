#include "platform/print/sheet.h"

#include <gtest/gtest.h>

namespace
{

constexpr double kMm = 72.0 / 25.4;

TEST(Sheet, PagesGoOnA4)
{
    const QSizeF a4 = sheetSize().size(QPageSize::Millimeter);
    EXPECT_NEAR(a4.width(), 210, 0.1);
    EXPECT_NEAR(a4.height(), 297, 0.1);
    const QRectF pdf = pdfPrintableArea();
    EXPECT_GT(pdf.left(), 0);
    EXPECT_LT(pdf.right(), sheetSize().size(QPageSize::Point).width());
}

// A page keeps its true size and lies inside the printable area: centred
// where that fits, moved in where a printer's margin is wider on one side,
// centred in the printable area where that is smaller than the page.
TEST(Sheet, APageSitsAtItsTrueSizeInsideThePrintableArea)
{
    const QSizeF sheet(210 * kMm, 297 * kMm);
    const QSizeF page(191 * kMm, 270 * kMm);
    const struct {
        const char* what;
        QRectF printable; // mm
        QPointF topLeft;  // mm
    } cases[] = {
        {"even margins", {4.2, 4.2, 201.6, 288.6}, {9.5, 13.5}},
        {"wide left and top margins", {12, 16, 196, 279}, {12, 16}},
        {"wide right and bottom margins", {3, 3, 195, 278}, {7, 11}},
        // Blank edges, not text, fall outside an area smaller than the page.
        {"printable area narrower than the page", {10, 5, 180, 287}, {4.5, 13.5}},
        {"printable area shorter than the page", {3, 20, 204, 260}, {9.5, 15}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QRectF printable(c.printable.topLeft() * kMm, c.printable.size() * kMm);
        const QRectF placed = placeOnSheet(page, printable, sheet);
        EXPECT_NEAR(placed.width(), page.width(), 1e-9);
        EXPECT_NEAR(placed.height(), page.height(), 1e-9);
        EXPECT_NEAR(placed.left() / kMm, c.topLeft.x(), 1e-6);
        EXPECT_NEAR(placed.top() / kMm, c.topLeft.y(), 1e-6);
    }
}

} // namespace
