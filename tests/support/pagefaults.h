#pragma once

// What a filled page shows wrong where the print lays it out: a text not
// shown whole within its box, or a fixed text lying on a field's text.
#include "platform/print/pagemodel.h"
#include "platform/print/pagepainter.h"

#include <QFontMetricsF>
#include <QRectF>
#include <QStringList>

#include <vector>

namespace pagefaults
{

// Amounts from the smallest to the largest the words allow, in the forms
// that take the most room; 444444444444,44 has the longest words of all.
inline const char* const kAmounts[] = {"0,01",         "777,77",          "1777,77",        "3478,99",
                                       "12345,67",     "45678,90",        "123456,78",      "1001001001,01",
                                       "999999999,99", "999999999999,99", "444444444444,44"};

// What a laid-out line marks: the box of its glyphs as drawn (an italic
// one may lean past its advance), or its advance when it has none.
inline QRectF lineBox(const LaidOutPage::PlacedLine& line)
{
    if (!line.ink.isNull())
        return line.ink;
    const QFontMetricsF fm(line.font);
    return QRectF(line.origin.x(), line.origin.y() - fm.capHeight(), line.advance, fm.capHeight());
}

inline bool isText(const PageItem& item)
{
    return item.kind == PageItem::Kind::Text || item.kind == PageItem::Kind::Field;
}

inline qsizetype indexOf(const PageModel& page, const QString& name)
{
    for (qsizetype i = 0; i < page.items().size(); ++i)
        if (!name.isEmpty() && page.items()[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// One text a fault, named by the item's name or text. A field that goes on
// in another is whole when the two together show its text and then the
// other's own.
inline QStringList of(const PageModel& page)
{
    QStringList faults;
    const LaidOutPage laidOut(page);
    const QVector<PageItem>& items = page.items();
    std::vector<bool> continuation(size_t(items.size()), false);
    for (const PageItem& item : items)
        if (const qsizetype k = indexOf(page, item.continuedIn); k >= 0)
            continuation[size_t(k)] = true;

    for (qsizetype i = 0; i < items.size(); ++i) {
        const PageItem& item = items[i];
        if (!isText(item) || continuation[size_t(i)] || !item.wrap)
            continue;
        QString whole, shown;
        for (qsizetype k = i; k >= 0; k = indexOf(page, items[k].continuedIn)) {
            whole += u' ' + items[k].text;
            for (const LaidOutPage::PlacedLine& line : laidOut.placedLines(k)) {
                shown += u' ' + line.text;
                // Down to its baseline every line stands inside its own field.
                const QRectF box(items[k].left, items[k].top, items[k].width, items[k].height);
                if (line.origin.y() > box.bottom() + 0.5 || line.origin.x() < box.left() - 0.5 ||
                    line.origin.x() + line.advance > box.right() + 0.5)
                    faults << QStringLiteral("%1: the line '%2' stands outside its field")
                                  .arg(items[k].name, line.text);
            }
            if (items[k].continuedIn.isEmpty())
                break;
        }
        if (shown.simplified() != whole.simplified())
            faults << QStringLiteral("%1: shows '%2' of '%3'")
                          .arg(item.name.isEmpty() ? item.text : item.name, shown.simplified(),
                               whole.simplified());
    }

    // Fixed texts against the fields' texts.
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].kind != PageItem::Kind::Text)
            continue;
        for (const LaidOutPage::PlacedLine& label : laidOut.placedLines(i)) {
            const QRectF labelBox = lineBox(label);
            for (qsizetype k = 0; k < items.size(); ++k) {
                if (items[k].kind != PageItem::Kind::Field)
                    continue;
                for (const LaidOutPage::PlacedLine& line : laidOut.placedLines(k))
                    if (labelBox.intersects(lineBox(line)))
                        faults << QStringLiteral("'%1' lies on %2's '%3'")
                                      .arg(label.text, items[k].name, line.text);
            }
        }
    }
    return faults;
}

} // namespace pagefaults
