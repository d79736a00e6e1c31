#pragma once

#include <QColor>
#include <QString>

class QObject;
class QWidget;

// Makes `w` a top-level window of fixed size (in twips) with a title bar,
// system menu, minimise and close buttons. An empty `title` leaves the title
// as it is; an invalid `background` leaves the palette as it is, otherwise
// the window is filled with that colour.
void setUpFixedWindow(QWidget* w, const QString& title, int widthTwips, int heightTwips,
                      const QColor& background = QColor());
// Makes the text boxes and pick lists of a window behave as a desktop user
// expects: a box filled by the program shows the start of its text (not its
// end), each pick list's popup is as wide as its longest item, and a typed
// pick list opens on the item its box shows (none when the text is in no
// item, and Enter then closes it keeping the text).
void polishControls(QWidget* window);

// Centres `w` on the primary screen's available area (no screen: stays put).
void centreOnScreen(QWidget* w);

// The text a control shows: a text box, a multi-line box, a pick list (typed
// or chosen) or a label; empty for any other control and for none.
QString controlText(const QObject* control);
// The same for the control `name` of `window`; empty when `window` is null.
QString controlText(const QWidget* window, const QString& name);
