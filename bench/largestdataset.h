#pragma once

#include <QString>

// A generated data set in `folder`: fresh database files from data/*.sql,
// then `contracts` contracts in base_kasi.db Kasi_all, dossier lines in
// sets.db dosie (each `dognmbr` names a contract) and report records in
// term.db tdd_spr in the proportions of the largest set, with realistic
// Bulgarian texts. The same every time for one size. False when a file of
// that name is already in the folder or cannot be written.
bool generateDataSet(const QString& folder, int contracts);

// The largest data set the programs are built for.
constexpr int LargestContractCount = 32767;
constexpr int LargestDossierLineCount = 100000;
constexpr int LargestReportRecordCount = 30000;
inline bool generateLargestDataSet(const QString& folder)
{
    return generateDataSet(folder, LargestContractCount);
}

// A set beyond the largest, to see how the times grow with the data.
constexpr int GrownContractCount = 100000;
