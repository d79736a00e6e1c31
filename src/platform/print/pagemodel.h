#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>
#include <Qt>

// A printed page as data: fixed texts, lines, frames and named fields with
// positions and sizes in twips. Painted by the one painter of this folder.
struct FontSpec {
    QString family = QStringLiteral("Arial");
    double points = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

struct PageItem {
    enum class Kind { Text, Field, Line, Frame, FilledFrame, Picture };
    Kind kind = Kind::Text;
    QString name; // a field's name; a fixed element may carry its design name
    QString text; // fixed text, or the field's current text
    int left = 0, top = 0, width = 0,
        height = 0; // twips; a line runs from (left,top) to (left+width, top+height)
    FontSpec font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    int penTwips = 15;        // lines and frames
    QColor color = Qt::black; // texts
    // False for a one-line text whose tail may be cut at the box's edge
    // (a blank ruled with "_" for hand entry) instead of wrapping away.
    bool wrap = true;
    // A field whose text does not fit its box goes on in the field of this
    // name (a second line of the same text), ahead of that field's own text.
    // Such a text is never cut: when the fields cannot hold it at their
    // size, they all take a smaller one until it fits.
    QString continuedIn;
    QImage picture; // pictures, drawn into their box
};

class PageModel
{
public:
    PageModel() = default;
    PageModel(int widthTwips, int heightTwips) : width_(widthTwips), height_(heightTwips) {}

    int widthTwips() const { return width_; }
    int heightTwips() const { return height_; }

    // Building a design. A text wider than its box wraps at blanks; what falls
    // below the box's height is not drawn, unless the field continues in
    // another (PageItem::continuedIn). Texts are transparent.
    PageItem& addText(const QString& text, int left, int top, int width, int height,
                      const FontSpec& font = {}, Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop);
    PageItem& addField(const QString& name, int left, int top, int width, int height,
                       const FontSpec& font = {}, Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop,
                       const QString& designText = {});
    PageItem& addLine(int x1, int y1, int x2, int y2, int penTwips = 15);
    PageItem& addFrame(int left, int top, int width, int height, int penTwips = 15);
    // A picture drawn into its box; items added after it are drawn over it.
    PageItem& addPicture(const QImage& picture, int left, int top, int width, int height);

    // Fields by name (without regard to case). setField returns false for an unknown name.
    bool setField(const QString& name, const QString& text);
    QString field(const QString& name) const;
    bool hasField(const QString& name) const;
    QStringList fieldNames() const;
    // A fixed text that carries its design name, as a document that changes
    // one of its fixed texts (its currency) writes it; false for an unknown name.
    bool setFixedText(const QString& name, const QString& text);
    QString fixedText(const QString& name) const;
    PageItem* item(const QString& name);
    const PageItem* item(const QString& name) const;

    const QVector<PageItem>& items() const { return items_; }
    QVector<PageItem>& items() { return items_; }

private:
    int width_ = 11906; // A4 in twips
    int height_ = 16838;
    QVector<PageItem> items_;
};
