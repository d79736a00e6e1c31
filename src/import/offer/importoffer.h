#pragma once

#include "import/oldimport.h"

#include <QString>

class ProgramState;

// The offer at a program's start to bring over the old program's data: made
// once the main window is shown, on data that hold nothing yet (Fiscora: no
// contract; Tedora: no report record and a blank firm record), unless this
// workstation has said not to ask again.
namespace importoffer
{

// Asks, and on a Yes lets the user choose the old program's folder, brings
// its data over under a progress bar that can be cancelled, then has the main
// window read its data again and tells the import's report. Nothing is asked
// once the data hold anything; a read that fails is told and nothing is asked.
void offerAtStart(ProgramState& state, oldimport::Program program);

// Whether the program's data in `folder` hold nothing yet, as the offer
// understands it, into `empty`. False with `error` naming the file when they
// cannot be read.
bool holdsNothing(oldimport::Program program, const QString& folder, bool* empty, QString* error);

// The workstation's "do not ask again", kept beside the data in import.conf.
QString choiceFileName();
// False with `error` naming the file when it is there and cannot be read.
bool askingDeclined(const QString& folder, bool* declined, QString* error);
// False with `error` naming the file when it cannot be written.
bool declineAsking(const QString& folder, QString* error);

} // namespace importoffer
