#include "register/frmabout.h"

#include "common/datafolder.h"
#include "platform/ui/palette.h"
#include "platform/ui/picturebutton.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowsetup.h"
#include "register/fiscorastate.h"

#include <QCloseEvent>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

frmAbout::frmAbout(FiscoraState& state)
    : WorkingWindow(state.windows(), QStringLiteral("frmAbout")), state_(state)
{
    // No title bar and no window buttons: nothing to move it by and no close
    // box that would do nothing; its own button closes it.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(twipsSize(6240, 3960));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kFiscoraWindow);
    setPalette(pal);
    setAutoFillBackground(true);

    // Without a frame the box would melt into the main window of the same colour.
    auto* edge = new QFrame(this);
    edge->setFrameShape(QFrame::Box);
    edge->setStyleSheet(QStringLiteral("color: rgb(64, 64, 64);"));
    edge->setGeometry(rect());

    const QFont font = windowFont(QStringLiteral("Arial"), 9.75, true);
    auto label = [&](const QString& name, QRect r, Qt::Alignment align) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        l->setFont(font);
        l->setStyleSheet(QStringLiteral("color: white;"));
        l->setAlignment(align);
        l->setWordWrap(true);
        l->setGeometry(r);
        return l;
    };
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("picIcon"));
    icon->setPixmap(QIcon(QStringLiteral(":/register/icons/report.svg")).pixmap(twipsSize(480, 480)));
    icon->setGeometry(twipsRect(150, 150, 540, 540));
    lblDescription = label(QStringLiteral("lblDescription"), twipsRect(840, 180, 5250, 900), Qt::AlignCenter);
    lblVersion = label(QStringLiteral("lblVersion"), twipsRect(840, 1140, 5250, 300), Qt::AlignCenter);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: rgb(128, 128, 128);"));
    line->setGeometry(twipsRect(150, 1620, 5940, 30));
    lblTitle =
        label(QStringLiteral("lblTitle"), twipsRect(150, 1760, 5940, 300), Qt::AlignLeft | Qt::AlignVCenter);
    lblDisclaimer =
        label(QStringLiteral("lblDisclaimer"), twipsRect(150, 2090, 5940, 560), Qt::AlignLeft | Qt::AlignTop);
    lblFolder =
        label(QStringLiteral("lblFolder"), twipsRect(150, 2700, 5940, 300), Qt::AlignLeft | Qt::AlignVCenter);
    lblFolder->setWordWrap(false);

    auto* exits =
        pictureButton(this, QStringLiteral("Exits"), QStringLiteral(":/register/icons/exit.svg"),
                      QStringLiteral("Изход"), twipsRect(2820, 3220, 600, 540), twipsSize(420, 420));
    connect(exits, &QPushButton::clicked, this, &frmAbout::Exits_Click);

    centreOnScreen(this);
}

bool frmAbout::Form_Load()
{
    lblDescription->setText(
        QStringLiteral("Програма за сервизно и административно обслужване на Фискални Устройства"));
    lblVersion->setText(QStringLiteral("Версия 3.1.0"));
    lblTitle->setText(QStringLiteral("Поддръжка: екипът на програмата Fiscora"));
    lblDisclaimer->setText(
        QStringLiteral("Всички права запазени. Програмата се използва съгласно договора за поддръжка."));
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
