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

// A page whose ink fits the printable area keeps its true size: centred
// where that fits, moved in where a margin is wider on one side or the ink
// would cross an edge, centred in the area where that is smaller than the
// page. A page whose ink is wider or taller than the area is shrunk just
// enough (the smaller ratio of the two), its ink centred in the area, and
// never enlarged.
TEST(Sheet, APageSitsWithItsInkInsideThePrintableArea)
{
    const QSizeF sheet(210 * kMm, 297 * kMm);
    const QSizeF page(191 * kMm, 270 * kMm);
    const struct {
        const char* what;
        QRectF printable; // mm, on the sheet
        QRectF ink;       // mm, on the page
        double scale;
        QPointF inkAt; // mm, where the ink's corner lands on the sheet
    } cases[] = {
        {"even margins, never enlarged", {4.2, 4.2, 201.6, 288.6}, {2, 2, 187, 266}, 1, {11.5, 15.5}},
        {"wide left and top margins", {12, 16, 196, 279}, {0, 0, 191, 270}, 1, {12, 16}},
        {"wide right and bottom margins", {3, 3, 195, 278}, {0, 0, 191, 270}, 1, {7, 11}},
        // Blank edges, not ink, fall outside an area smaller than the page.
        {"area narrower than the page", {10, 5, 180, 287}, {6, 3, 179, 264}, 1, {10.5, 16.5}},
        {"area shorter than the page", {3, 20, 204, 260}, {0, 6, 191, 255}, 1, {9.5, 21}},
        {"ink off the middle of a page wider than the area", {10, 5, 180, 287}, {0, 3, 180, 264}, 1, {10, 16.5}},
        {"a line left of the page", {12, 16, 196, 279}, {-3, 0, 194, 270}, 1, {12, 16}},
        {"ink wider than the area by its lines", {10, 10, 190, 277}, {-4.5, 5, 200, 260}, 0.95, {10, 25}},
        {"ink taller than the area", {10, 10, 190, 270}, {5, -15, 180, 300}, 0.9, {24, 10}},
        {"ink wider and taller", {10, 10, 190, 270}, {-5, -10, 200, 300}, 0.9, {15, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QRectF printable(c.printable.topLeft() * kMm, c.printable.size() * kMm);
        const QRectF ink(c.ink.topLeft() * kMm, c.ink.size() * kMm);
        const QRectF placed = placeOnSheet(page, ink, printable, sheet);
        EXPECT_NEAR(placed.width() / page.width(), c.scale, 1e-9);
        EXPECT_NEAR(placed.height() / page.height(), c.scale, 1e-9);
        const QPointF inkAt = placed.topLeft() + ink.topLeft() * c.scale;
        EXPECT_NEAR(inkAt.x() / kMm, c.inkAt.x(), 1e-6);
        EXPECT_NEAR(inkAt.y() / kMm, c.inkAt.y(), 1e-6);
    }
    // A page that marks nothing is placed as a page.
    const QRectF blank = placeOnSheet(page, QRectF(), QRectF(QPointF(3, 3) * kMm, QSizeF(204, 291) * kMm), sheet);
    EXPECT_EQ(blank.size(), page);
    EXPECT_NEAR(blank.left() / kMm, 9.5, 1e-6);
    EXPECT_NEAR(blank.top() / kMm, 13.5, 1e-6);
}

} // namespace
