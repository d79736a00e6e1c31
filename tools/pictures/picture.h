#pragma once

// Pictures of the programs' real windows for the guides: the window as Qt
// paints it, under a strip with its title, and on request numbered marks on
// its controls with a legend that names each by its tooltip.
#include <QImage>
#include <QString>
#include <QVector>

class QWidget;

struct Mark {
    QString control; // objectName
    QString note;    // said after the tooltip, or alone for a control without one
};

// The window with its title strip.
QImage windowPicture(QWidget* window);

// The same with a numbered mark on each control of `marks`, in that order,
// and a legend below: the control's tooltip ("(без подсказка)" where it has
// none) and the note.
QImage markedPicture(QWidget* window, const QVector<Mark>& marks);

// Every visible button of `window` that has a tooltip, in reading order
// (top to bottom, then left to right), each without a note; `notes` adds a
// note by objectName (and marks a control without a tooltip too). With
// `column` > 0 the controls left of that x come first, top to bottom (a
// column of buttons down the window's left side).
QVector<Mark> buttonMarks(QWidget* window, const QVector<Mark>& notes = {}, int column = 0);

// Writes `image` as PNG into `folder`/`name`; false (and a line on stderr)
// when it could not.
bool savePicture(const QImage& image, const QString& folder, const QString& name);
