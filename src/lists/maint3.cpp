/*
 * Builds the lists window, which holds one picture button for each list editor of the program and
 * an exit button. Fiscora gets a tax-directorate button, a models button, a technicians button and
 * a firm button; Tedora gets only models and technicians, with the technicians button moved up
 * into the first row. A click asks the window registry to open or raise the editor registered
 * under that design name, and the lists window closes only once the editor is open. Sizes and
 * positions are in twips.
 */
#include "lists/maint3.h"

#include "common/programstate.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"

#include <QPushButton>

maint3::maint3(ProgramState& state, ListsProgram program)
    : WorkingWindow(state.windows(), QStringLiteral("maint3"))
{
    setWindowTitle(QStringLiteral("Списъци"));
    const bool fiscora = program == ListsProgram::Fiscora;
    // Tedora's window is a little taller than Fiscora's, even though it has fewer buttons.
    listsui::setUpWindow(this, program, 3795, fiscora ? 1335 : 1365);

    // Every list button is 1815 by 560 twips and has a 120 by 33 icon; only its position and tip
    // vary.
    auto listButton = [this](const char* name, const char* icon, const QString& tip, int left, int top) {
        return listsui::pictureButton(this, QString::fromLatin1(name), QString::fromLatin1(icon), tip,
                                      twipsRect(left, top, 1815, 560), 120, 33);
    };
    if (fiscora) {
        connect(listButton("edit_ttds", "tdd", QStringLiteral("Редакция на адресите на ТДД"), 60, 60),
                &QPushButton::clicked, this, &maint3::edit_ttds_Click);
    }
    connect(
        listButton("edit_f", "models", QStringLiteral("Редакция на моделите Фискални Устройства"), 1920, 60),
        &QPushButton::clicked, this, &maint3::edit_f_Click);
    // In Fiscora it sits under the tax-directorate button at top 660; in Tedora that slot is
    // empty, so it takes top 60, in the first row to the left of the models button.
    connect(listButton("red_tech", "technicians", QStringLiteral("Редакция на имената на сервизните техници"),
                       60, fiscora ? 660 : 60),
            &QPushButton::clicked, this, &maint3::red_tech_Click);
    if (fiscora) {
        // The firm and exit buttons are squares of 615 twips with 38 by 38 icons, sharing the
        // second row.
        QPushButton* firm = listsui::pictureButton(this, QStringLiteral("edit_frm"), QStringLiteral("firm"),
                                                   QStringLiteral("Редакция на данните на фирмата"),
                                                   twipsRect(2190, 660, 615, 615), 38, 38);
        connect(firm, &QPushButton::clicked, this, &maint3::edit_frm_Click);
    }
    QPushButton* exits =
        listsui::pictureButton(this, QStringLiteral("Exits"), QStringLiteral("exit"), QStringLiteral("Изход"),
                               twipsRect(3120, 660, 615, 615), 38, 38);
    connect(exits, &QPushButton::clicked, this, &maint3::Exits_Click);
}

// "edit_tdd" exists in the registry only under Fiscora, which is also the only program that makes
// this button.
void maint3::edit_ttds_Click()
{
    openEditor(QStringLiteral("edit_tdd"));
}

void maint3::edit_f_Click()
{
    openEditor(QStringLiteral("edit_fu"));
}

void maint3::red_tech_Click()
{
    openEditor(QStringLiteral("edit_tech"));
}

void maint3::edit_frm_Click()
{
    openEditor(QStringLiteral("edit_firm"));
}

void maint3::Exits_Click()
{
    close();
}

void maint3::openEditor(const QString& name)
{
    // An editor that could not open its table has said so; the lists window
    // then stays open for another choice.
    if (windows().openOrRaise(name))
        close();
}
