#pragma once

#include <QRect>
#include <QSize>
#include <QString>

class QPushButton;
class QWidget;

// A button that shows the picture `icon` (a resource path) in place of a
// caption, with the tool tip `tip`, named `name`, at `place` (pixels), its
// picture `iconSize` large.
QPushButton* pictureButton(QWidget* parent, const QString& name, const QString& icon, const QString& tip,
                           const QRect& place, const QSize& iconSize);
// The same with the picture filling the button but for `margin` pixels.
QPushButton* pictureButton(QWidget* parent, const QString& name, const QString& icon, const QString& tip,
                           const QRect& place, int margin = 8);
