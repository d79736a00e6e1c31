#pragma once

#include "lists/listsprogram.h"
#include "platform/ui/workingwindow.h"

class ProgramState;

// The lists window: opens the list editors (and, in Fiscora, the firm data
// editor) and closes itself.
class maint3 : public WorkingWindow
{
    Q_OBJECT
public:
    maint3(ProgramState& state, ListsProgram program);

private slots:
    void edit_ttds_Click();
    void edit_f_Click();
    void red_tech_Click();
    void edit_frm_Click();
    void Exits_Click();

private:
    void openEditor(const QString& name);
};
