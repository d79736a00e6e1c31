#pragma once

#include "common/dbfailure.h"
#include "common/firmsettings.h"
#include "platform/db/recordset.h"
#include "platform/ui/workingwindow.h"

#include <QVector>

class ProgramState;
class QLineEdit;

// The firm's 24 identity texts, shown under Bulgarian labels and saved into
// the firm settings without a question. The main window takes them at its
// refresh or at the next start.
class edit_firm : public WorkingWindow
{
    Q_OBJECT
public:
    explicit edit_firm(ProgramState& state);

    // Reads the stored settings; false, after a message naming the file,
    // when they cannot be read.
    bool Form_Load() override;

private slots:
    void Update_Click();
    void Exits_Click();

private:
    struct Box {
        QString member;
        QLineEdit* edit = nullptr;
    };
    void showSettings(const FirmSettings& settings);

    ProgramState& state_;
    QVector<Box> boxes_;
    WrittenFields written_; // checked at opening
    // The row as the boxes last showed or stored it.
    Recordset::Stamp shown_;
};
