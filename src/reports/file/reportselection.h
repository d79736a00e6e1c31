#pragma once

#include <QVector>

class Recordset;

// The selection a records window steps through, in both programs: the keys
// of the selected report records at positions 1 to the count
// (ReportRecordIds with ReportRecordCount), and the position of the record
// shown.

// The number of keys in use.
int selectedCount(const QVector<int>& ids, int count);
// Takes the key at `position` out; the others keep their order and the count
// follows. The position then stays within what is left: the record that
// followed, or the new last one.
void dropSelected(QVector<int>& ids, int& count, int& position);
// Moves the position to `key` after the selection was reordered; false, the
// position kept within the selection, when the key has left it.
bool followSelected(const QVector<int>& ids, int count, int key, int& position);
