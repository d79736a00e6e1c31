#pragma once

#include "platform/db/recordset.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class FiscoraState;
class Messages;
class QLineEdit;
class QWidget;

// The dossier line of a service acceptance protocol, shared by the intake
// window "Serv" and the protocol browser "Serv_look".
//
// `window` holds the boxes remont1 (multi-line or single-line text box),
// dataend1, hourend1, dataout1 and hourout1; `protocol` is a Serv_Tbl record
// set on the protocol; `dosie` is the dossier record set with its current row
// in addNew or edit state; the caller stores it. With a blank repair text
// nothing happens and the result is false. Otherwise each non-blank date box
// is taken as "dd.mm.yyyy г." (an unreadable one shows "Грешна дата." and
// is taken as a single blank; the boxes are not changed), and the line is filled: datain, hourin from the
// protocol's date and time, remont, dataend, hourend, dataout, hourout from
// the boxes, dognmbr from the main window's contract Number and servnmbr from
// the protocol's nbr; each trimmed, a single blank when empty. A failure
// (the protocol's errorText() names the file) when the protocol could not be
// read; the caller then cancels the line.
// The fields WriteDossierRow writes.
QStringList dossierRowFields();

// `written`, when given, gets the values written, field by field.
ReadResult<bool> WriteDossierRow(FiscoraState& state, QWidget* window, const Recordset& protocol,
                                 Recordset& dosie, QStringList* written = nullptr);

// A date of a dossier line as it is stored, from the text of its box: when
// the text is not blank, its first 10 characters after the leading blanks
// become "dd.mm.yyyy г.", or a single blank after the message "Грешна
// дата."; a blank text stays as it is. The window shows it in the box once
// the line is stored.
QString DossierDateText(Messages& messages, const QString& text);
// Whether DossierDateText() takes `text` without a message.
bool DossierDateQuiet(const QString& text);

// The protocol's nbr as text, trimmed: the servnmbr of its dossier line;
// empty without a current protocol; a failure when it could not be read.
ReadResult<QString> protocolNumberText(const Recordset& protocol);

// Opens sets.db "dosie" on the line whose servnmbr is the protocol's number,
// `found` telling whether it has one (a table without servnmbr has none);
// nullptr with `error` naming the file when the file or the protocol could
// not be read.
std::unique_ptr<Recordset> findProtocolDossierRow(const FiscoraState& state, const Recordset& protocol,
                                                  QString* error, bool* found);

// The whole dossier save of a protocol: with a non-blank repair text, opens
// sets.db "dosie", finds the line whose servnmbr is the protocol's number,
// edits it or appends one, fills it with WriteDossierRow, stores it and closes
// the file. With a blank repair text it stores nothing, shows nothing and
// returns true. A file or store error returns false with `error` set (the
// caller shows it) and the boxes as they were; once stored, the date boxes
// show the dates as stored, and `line` (when given) gets the stored remont,
// dataend, hourend, dataout and hourout.
// With `shownLine` (the line as the window showed it, no row for none) the
// save tells its own failures: it asks first over a line another
// workstation changed since, or added after the window showed none, calls
// `showAgain` after "Не", and tells a line removed meanwhile; `shownLine`
// becomes the line as stored.
bool SaveProtocolDossierRow(FiscoraState& state, QWidget* window, const Recordset& protocol,
                            QString* error = nullptr, QStringList* line = nullptr,
                            Recordset::Stamp* shownLine = nullptr,
                            const std::function<void()>& showAgain = {});
