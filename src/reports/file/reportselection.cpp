/*
 * Keeps a selection consistent: the key list, the count in use (clamped to the list size) and a
 * 1-based position kept within the keys left.
 */
#include "reports/file/reportselection.h"

#include <algorithm>

int selectedCount(const QVector<int>& ids, int count)
{
    return std::max(0, std::min(count, int(ids.size())));
}

void dropSelected(QVector<int>& ids, int& count, int& position)
{
    ids.resize(selectedCount(ids, count));
    if (position >= 1 && position <= ids.size())
        ids.remove(position - 1);
    count = int(ids.size());
    // Dropping position 3 of 3 leaves count 2 and position 2; an emptied selection keeps position
    // 1.
    position = std::clamp(position, 1, std::max(1, count));
}

bool followSelected(const QVector<int>& ids, int count, int key, int& position)
{
    const int n = selectedCount(ids, count);
    const int at = int(ids.first(n).indexOf(key));
    position = at >= 0 ? at + 1 : std::clamp(position, 1, std::max(1, n));
    return at >= 0;
}
