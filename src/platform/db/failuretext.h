#pragma once

#include <QString>

// The text of a data file that cannot be used, shared by the Database and
// the engines, so the same fault reads the same wherever it is met.

QString missingFileText(const QString& fileName);
