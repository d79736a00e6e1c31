#pragma once

#include <QString>

// The largest data set the programs are built for, in `folder`: fresh
// database files from data/*.sql, then 32767 contracts in base_kasi.db
// Kasi_all, 100000 dossier lines in sets.db dosie (each `dognmbr` names a
// contract) and 30000 report records in term.db tdd_spr, with realistic
// Bulgarian texts. The same every time. False when a file of that name is
// already in the folder or cannot be written.
bool generateLargestDataSet(const QString& folder);

// The sizes it makes.
constexpr int LargestContractCount = 32767;
constexpr int LargestDossierLineCount = 100000;
constexpr int LargestReportRecordCount = 30000;
