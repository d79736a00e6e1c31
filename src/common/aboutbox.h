#pragma once

#include "platform/ui/workingwindow.h"

#include <QColor>
#include <QSize>

class ProgramState;
class QLabel;

// The programs' about box: no title bar, cannot be moved, closed only by its
// own button or by the program's exit. A program lays out its own labels and
// gives its texts; the data folder is shown the same way in both.
class AboutBox : public WorkingWindow
{
    Q_OBJECT
public:
    bool Form_Load() override;

protected:
    // `size` in twips; `window` the program's window colour.
    AboutBox(ProgramState& state, QSize size, const QColor& window);
    // A white bold label of the box's font.
    QLabel* label(const QString& name, const QRect& r);
    // The Exits button with the program's icon.
    void addExits(const QString& icon, const QRect& r, const QSize& iconSize = QSize());
    // The texts of the labels the program laid out (lblFolder excepted).
    virtual void fillTexts() = 0;
    void closeEvent(QCloseEvent* event) override;

    QLabel* lblFolder = nullptr;

private slots:
    void Exits_Click();

private:
    ProgramState& state_;
};

// The question of a main window's close; true when the user wants to exit.
bool askProgramExit(ProgramState& state);
