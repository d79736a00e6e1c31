#pragma once

#include <QString>

class FiscoraState;

// Empty copies of the documents the other windows fill for a contract, and
// the certificate application with one technician: each fills its template
// with the firm's lines, empties the contract's fields, prints the page and
// closes the template. No file is read, no question asked.
void printBlankIskane(FiscoraState& state);
void printBlankDogovor(FiscoraState& state);
void printBlankDosie(FiscoraState& state);
void printBlankProtfp(FiscoraState& state);
void printMolba(FiscoraState& state, const QString& technician);
