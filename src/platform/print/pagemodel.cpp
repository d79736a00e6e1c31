/*
 * Builds a page design as a flat list of PageItems, in drawing order, and finds fields and named
 * fixed texts in it by name, without regard to case. Fields and pictures are made through addText
 * and addFrame, which append the item, and then get their own kind. Every add returns a reference
 * into the list, so keep it only until the next add. Each lookup returns the first match in list
 * order.
 */
#include "platform/print/pagemodel.h"

#include <utility>

PageItem& PageModel::addText(const QString& text, int left, int top, int width, int height,
                             const FontSpec& font, Qt::Alignment align)
{
    PageItem item;
    item.kind = PageItem::Kind::Text;
    item.text = text;
    item.left = left;
    item.top = top;
    item.width = width;
    item.height = height;
    item.font = font;
    item.align = align;
    items_.append(item);
    return items_.last();
}

PageItem& PageModel::addField(const QString& name, int left, int top, int width, int height,
                              const FontSpec& font, Qt::Alignment align, const QString& designText)
{
    // A field starts as a text showing designText, then becomes a Field and takes its name;
    // addText alone leaves the name empty.
    PageItem& item = addText(designText, left, top, width, height, font, align);
    item.kind = PageItem::Kind::Field;
    item.name = name;
    return item;
}

PageItem& PageModel::addFrame(int left, int top, int width, int height, int penTwips)
{
    PageItem item;
    item.kind = PageItem::Kind::Frame;
    item.left = left;
    item.top = top;
    item.width = width;
    item.height = height;
    item.penTwips = penTwips;
    items_.append(item);
    return items_.last();
}

PageItem& PageModel::addPicture(const QImage& picture, int left, int top, int width, int height)
{
    // A picture reuses a frame's box with pen 0, then takes the Picture kind.
    PageItem& item = addFrame(left, top, width, height, 0);
    item.kind = PageItem::Kind::Picture;
    item.picture = picture;
    return item;
}

PageItem& PageModel::addLine(int x1, int y1, int x2, int y2, int penTwips)
{
    // Held as its box, from (x1, y1) to (x2, y2).
    PageItem& item = addFrame(x1, y1, x2 - x1, y2 - y1, penTwips);
    // Width and height may come out negative: (100, 50) to (40, 50) gives width -60.
    item.kind = PageItem::Kind::Line;
    return item;
}

const PageItem* PageModel::item(const QString& name) const
{
    // Only Field items match, so with two fields of one name the second cannot be reached by name.
    for (const PageItem& it : items_) {
        if (it.kind == PageItem::Kind::Field && it.name.compare(name, Qt::CaseInsensitive) == 0)
            return &it;
    }
    return nullptr;
}

PageItem* PageModel::item(const QString& name)
{
    // Both overloads share the one search above.
    return const_cast<PageItem*>(std::as_const(*this).item(name));
}

bool PageModel::setField(const QString& name, const QString& text)
{
    PageItem* it = item(name);
    if (!it)
        return false;
    it->text = text;
    return true;
}

bool PageModel::setFixedText(const QString& name, const QString& text)
{
    // Only Text items match, so a field of the same name is left alone here.
    for (PageItem& it : items_) {
        if (it.kind == PageItem::Kind::Text && it.name.compare(name, Qt::CaseInsensitive) == 0) {
            it.text = text;
            return true;
        }
    }
    return false;
}

QString PageModel::fixedText(const QString& name) const
{
    for (const PageItem& it : items_) {
        if (it.kind == PageItem::Kind::Text && it.name.compare(name, Qt::CaseInsensitive) == 0)
            return it.text;
    }
    return QString();
}

QString PageModel::field(const QString& name) const
{
    const PageItem* it = item(name);
    // An unknown name gives the same empty string as a field set empty; hasField tells the two
    // apart.
    return it ? it->text : QString();
}

bool PageModel::hasField(const QString& name) const
{
    return item(name) != nullptr;
}

QStringList PageModel::fieldNames() const
{
    QStringList names;
    for (const PageItem& it : items_) {
        if (it.kind == PageItem::Kind::Field)
            names.append(it.name);
    }
    return names;
}
