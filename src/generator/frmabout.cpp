#include "generator/frmabout.h"

#include "common/datafolder.h"
#include "generator/tedorastate.h"
#include "platform/ui/palette.h"
#include "platform/ui/picturebutton.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowsetup.h"

#include <QCloseEvent>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace tedora
{

frmAbout::frmAbout(TedoraState& state)
    : WorkingWindow(state.windows(), QStringLiteral("frmAbout")), state_(state)
{
    // No title bar and no window buttons: nothing to move it by and no close
    // box that would do nothing; its own button closes it.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(twipsSize(7140, 3600));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kTedoraWindow);
    setPalette(pal);
    setAutoFillBackground(true);

    auto* border = new QFrame(this);
    border->setObjectName(QStringLiteral("Shape1"));
    border->setFrameShape(QFrame::Box);
    border->setLineWidth(2);
    border->setStyleSheet(QStringLiteral("color: black;"));
    border->setGeometry(twipsRect(0, 0, 7140, 3615));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(QIcon(QStringLiteral(":/generator/icons/tedora.svg")).pixmap(twipsSize(720, 720)));
    Image1->setGeometry(twipsRect(210, 135, 720, 720));

    const QFont font = windowFont(QStringLiteral("Arial"), 9.75, true);
    auto label = [&](const QString& name, QRect r) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        l->setFont(font);
        l->setStyleSheet(QStringLiteral("color: white;"));
        l->setGeometry(r);
        return l;
    };
    lblDescription = label(QStringLiteral("lblDescription"), twipsRect(1425, 150, 3885, 810));
    lblDescription->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblDescription->setWordWrap(true);
    lblVersion = label(QStringLiteral("lblVersion"), twipsRect(1425, 900, 3885, 225));
    lblFolder = label(QStringLiteral("lblFolder"), twipsRect(210, 1440, 6720, 300));

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: rgb(128, 128, 128);"));
    line->setGeometry(QRect(twips(105), twips(1260), twips(7020) - twips(105), 1));

    auto* exits = pictureButton(this, QStringLiteral("Exits"), QStringLiteral(":/generator/icons/exit.svg"),
                                QStringLiteral("Изход"), twipsRect(6420, 2880, 615, 615));
    connect(exits, &QPushButton::clicked, this, &frmAbout::Exits_Click);

    centreOnScreen(this);
}

bool frmAbout::Form_Load()
{
    lblVersion->setText(QStringLiteral("Версия 1.0.0"));
    lblDescription->setText(
        QStringLiteral("Безплатна програма за попълване и генериране на файл със справка за ТДД"));
    showDataFolder(lblFolder, state_.folder());
    return true;
}

void frmAbout::closeEvent(QCloseEvent* event)
{
    // Only its own button or the program's exit close it, not the window system.
    if (event->spontaneous())
        event->ignore();
    else
        event->accept();
}

void frmAbout::Exits_Click()
{
    close();
}

} // namespace tedora
