#pragma once

#include <QColor>
#include <QString>

// The programs' colours, named once. A window takes its colours from here,
// never from a number of its own:
//   kFiscoraWindow  the background of every Fiscora window (orange)
//   kTedoraWindow   the background of every Tedora window (blue)
//   kBoxColour      the background of the boxes of both programs: text boxes,
//                   pick lists and labels that show a value; their text is black
// Through a palette: pal.setColor(QPalette::Window, kFiscoraWindow), or
// setUpFixedWindow(w, title, width, height, kTedoraWindow). Through a style
// sheet: boxStyleSheet("QLineEdit") or, for any colour, styleRgb(colour).

inline const QColor kFiscoraWindow(250, 168, 10);
inline const QColor kTedoraWindow(20, 110, 170);
inline const QColor kBoxColour(218, 233, 232);

// A colour as a style sheet writes it: "rgb(218, 233, 232)".
QString styleRgb(const QColor& colour);
// The style sheet of a box: the box colour behind black text, then `more`
// declarations (e.g. "border: 1px solid black;"), for the widgets of
// `selector` ("QLineEdit"); without a selector the bare declarations, which
// reach the widget's children too.
QString boxStyleSheet(const QString& selector = {}, const QString& more = {});
