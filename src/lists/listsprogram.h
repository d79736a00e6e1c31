#pragma once

#include <QColor>
#include <QRect>
#include <QString>

class ProgramState;
class QLabel;
class QPushButton;
class QWidget;

// The lists window and the editors are built into both programs; the
// tax-directorate editor and the firm data editor exist in Fiscora only, and
// each program has its own window colour.
enum class ListsProgram { Fiscora, Tedora };

// Registers maint3 and the editors of `program` under their design names.
void registerLists(ProgramState& state, ListsProgram program);

namespace listsui
{

// The program's window colour (platform/ui/palette.h).
QColor windowColour(ListsProgram program);
// Makes `window` a fixed-size window with a single border and no maximise
// button, filled with the program's colour.
void setUpWindow(QWidget* window, ListsProgram program, int widthTwips, int heightTwips);
// A white bold Arial 9 pt label, centred.
QLabel* whiteLabel(QWidget* parent, const QString& text, const QRect& geometry);
// A picture button without caption; `icon` names a picture of the lists.
QPushButton* pictureButton(QWidget* parent, const QString& name, const QString& icon, const QString& toolTip,
                           const QRect& geometry, int iconWidth, int iconHeight);

} // namespace listsui
