#pragma once

#include "platform/print/pagemodel.h"

#include <QString>
#include <QStringList>

// The print template "protfp": the protocol for the dismantling of a device's
// fiscal memory, one page. The upper part carries the contract and the
// service firm's lines; the lower part is filled by hand by the maker or
// importer and goes back to the tax directorate. Filled by the window
// protFpMake and, with the contract fields blank, by the blank forms.
PageModel protfpDesign();

inline const QString kProtfp = QStringLiteral("protfp");
// The caption of its preview window.
inline const QString kProtfpCaption = QStringLiteral("ProtFP");

// The contract and turnover fields, in the order of the page.
const QStringList& protfpContractFields();

// The service firm's three lines, written over by every fill.
QString protfpFirmLine(const QString& firmNameDoc, const QString& serviceAddress);       // start2
QString protfpTechnicianLine(const QString& technician, const QString& technicianPhone); // start3
QString protfpServiceSignatureLine(const QString& firmTown);                             // start4
