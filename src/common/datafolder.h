#pragma once

#include <QString>

class Messages;

// Where a program's data live. A program built in a checkout keeps them in
// its own folder, the folder of its executable. An installed program (its
// shipped data files in <bindir>/../share/fiscora/<program>) keeps them in
// $FISCORA_DATA (Tedora: $TEDORA_DATA) when that is set and not empty, else
// in the user's own <GenericDataLocation>/<program>, i.e.
// ${XDG_DATA_HOME:-~/.local/share}/<program>: its program folder is
// read-only. The variable is not read by a built program, so that it and the
// checkout's scripts always mean the same folder.
struct DataFolder {
    QString path;    // the data folder, absolute
    QString shipped; // installed: the folder of the shipped data files; built: empty

    bool installed() const { return !shipped.isEmpty(); }
};

// The data folder of `program` ("fiscora" or "tedora") whose executable lies
// in `applicationDir`, from the environment as it is now.
DataFolder locateDataFolder(const QString& program, const QString& applicationDir);

// Makes an installed program's data folder and copies into it the shipped
// data files it lacks (a file there is never written over; a folder that
// names a server gets none). Nothing to do for a built program. False with a
// Bulgarian `error` naming the folder or file and what to do; a file copied
// is complete or not there.
bool prepareDataFolder(const DataFolder& folder, QString* error);

// What both programs do first at start: the data folder located, prepared
// and its data brought up to the schemas in `schemaDir` by their engine
// (engines::bringUp). When the program
// cannot start on it, false after the reason was told through `messages`
// and on the terminal (for a start from one).
bool openDataFolder(const QString& program, const QString& applicationDir, const QString& schemaDir,
                    Messages& messages, QString* folder);

class QLabel;

// Shows on `label` which data folder is open: "Папка с данните: " and the
// folder, shortened in its middle where the label is too narrow; the tool
// tip holds the whole folder.
void showDataFolder(QLabel* label, const QString& folder);
