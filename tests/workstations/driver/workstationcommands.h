#pragma once

#include <QString>
#include <QStringList>

class QWidget;
class TestProgram;

// The commands a copy of Fiscora driven as one of several workstations
// answers beyond those of a second copy (fields separated by tabs):
//   wait MS     a write waits MS ms for another workstation's hold before it
//               fails (the busy wait; on a server, lock_timeout)
//   markwait FILE MARKER
//               the file MARKER is made once the copy begins to wait for
//               another program's hold on the data file FILE of its folder
//               (files only); the copy may be inside a click then
//   round TAG   one round of an office's work: AddNew, TAG typed into
//               Ime_Firma and saved, then for that contract a VAT invoice
//               and a plain invoice issued and printed, and a service
//               protocol printed (its fault TAG) with its dossier line saved
//               (its repair TAG); answers the contract's number as shown and
//               the three numbers printed
// A message shown during a round fails the command. False for a command it
// does not know; failures are reported as test failures, which the driver
// answers as an error.
bool workstationCommand(TestProgram& program, QWidget* mainWindow, const QStringList& command,
                        QStringList* values);
