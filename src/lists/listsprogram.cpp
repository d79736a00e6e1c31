/*
 * Records, under each design name, a factory for the lists window and the editors, and supplies
 * the small helpers those windows are built with: window setup in the program's colour, white
 * labels and picture buttons whose icons come from the lists resources. A window is made only when
 * the registry calls its factory. Each factory holds the program by value and the state by
 * reference.
 */
#include "lists/listsprogram.h"

#include "common/programstate.h"
#include "lists/edit_firm.h"
#include "lists/listeditor.h"
#include "lists/maint3.h"
#include "platform/ui/palette.h"
#include "platform/ui/picturebutton.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "platform/ui/windowsetup.h"

#include <QLabel>
#include <QPushButton>

// Q_INIT_RESOURCE may not be used inside a namespace, so it is wrapped here at file scope and
// called from inside listsui.
static void initListsResources()
{
    Q_INIT_RESOURCE(lists);
}

void registerLists(ProgramState& state, ListsProgram program)
{
    initListsResources();
    WindowRegistry& w = state.windows();
    // The factories hold a reference to `state`, so the ProgramState must outlive the registry
    // that keeps them.
    w.registerWindow(QStringLiteral("maint3"), [&state, program] { return new maint3(state, program); });
    w.registerWindow(QStringLiteral("edit_fu"),
                     [&state, program] { return new ListEditor(state, ListEditor::Kind::Models, program); });
    w.registerWindow(QStringLiteral("edit_tech"), [&state, program] {
        return new ListEditor(state, ListEditor::Kind::Technicians, program);
    });
    // The tax-directorate editor and the firm editor are registered for Fiscora only; under
    // Tedora, asking the registry for either name finds no factory.
    if (program == ListsProgram::Fiscora) {
        w.registerWindow(QStringLiteral("edit_tdd"), [&state, program] {
            return new ListEditor(state, ListEditor::Kind::TaxDirectorates, program);
        });
        w.registerWindow(QStringLiteral("edit_firm"), [&state] { return new edit_firm(state); });
    }
}

namespace listsui
{

QColor windowColour(ListsProgram program)
{
    return program == ListsProgram::Fiscora ? kFiscoraWindow : kTedoraWindow;
}

void setUpWindow(QWidget* window, ListsProgram program, int widthTwips, int heightTwips)
{
    // The title is left empty here; each window sets its own afterwards, as maint3 does.
    setUpFixedWindow(window, QString(), widthTwips, heightTwips, windowColour(program));
}

QLabel* whiteLabel(QWidget* parent, const QString& text, const QRect& geometry)
{
    auto* label = new QLabel(text, parent);
    label->setFont(windowFont(QStringLiteral("Arial"), 9, true));
    label->setAlignment(Qt::AlignCenter);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(pal);
    label->setGeometry(geometry);
    return label;
}

QPushButton* pictureButton(QWidget* parent, const QString& name, const QString& icon, const QString& toolTip,
                           const QRect& geometry, int iconWidth, int iconHeight)
{
    // Called here as well, so the icons resolve even when no call to registerLists came first.
    initListsResources();
    // The icon name becomes a resource path, so "exit" is read from ":/lists/icons/exit.svg".
    return ::pictureButton(parent, name, QStringLiteral(":/lists/icons/%1.svg").arg(icon), toolTip, geometry,
                           QSize(iconWidth, iconHeight));
}

} // namespace listsui
