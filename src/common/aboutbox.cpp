#include "common/aboutbox.h"

#include "common/datafolder.h"
#include "common/programstate.h"
#include "platform/ui/messages.h"
#include "platform/ui/picturebutton.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowsetup.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

AboutBox::AboutBox(ProgramState& state, QSize size, const QColor& window)
    : WorkingWindow(state.windows(), QStringLiteral("frmAbout")), state_(state)
{
    // No title bar and no window buttons: nothing to move it by and no close
    // box that would do nothing; its own button closes it.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(twipsSize(size.width(), size.height()));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, window);
    setPalette(pal);
    setAutoFillBackground(true);
}

QLabel* AboutBox::label(const QString& name, const QRect& r)
{
    auto* l = new QLabel(this);
    l->setObjectName(name);
    l->setFont(windowFont(QStringLiteral("Arial"), 9.75, true));
    l->setStyleSheet(QStringLiteral("color: white;"));
    l->setGeometry(r);
    return l;
}

void AboutBox::addExits(const QString& icon, const QRect& r, const QSize& iconSize)
{
    const QString tip = QStringLiteral("Изход");
    auto* exits = iconSize.isValid() ? pictureButton(this, QStringLiteral("Exits"), icon, tip, r, iconSize)
                                     : pictureButton(this, QStringLiteral("Exits"), icon, tip, r);
    connect(exits, &QPushButton::clicked, this, &AboutBox::Exits_Click);
}

bool AboutBox::Form_Load()
{
    fillTexts();
    showDataFolder(lblFolder, state_.folder());
    return true;
}

void AboutBox::closeEvent(QCloseEvent* event)
{
    // Only its own button or the program's exit close it, not the window system.
    if (event->spontaneous())
        event->ignore();
    else
        event->accept();
}

void AboutBox::Exits_Click()
{
    close();
}

bool askProgramExit(ProgramState& state)
{
    return state.messages().ask(QStringLiteral("Желаете ли изход от програмата."));
}
