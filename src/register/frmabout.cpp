/*
 * Builds the about box on top of AboutBox. The constructor lays out, in twips, a framed box with
 * an icon, a centred description and version, a separator line, a title, a disclaimer and a folder
 * line, then the exit button. It centres the box on the screen last. fillTexts, the override the
 * base calls, then puts the fixed texts into four of those labels. It leaves lblFolder as it is.
 */
#include "register/frmabout.h"

#include "platform/ui/palette.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowsetup.h"
#include "register/fiscorastate.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>

frmAbout::frmAbout(FiscoraState& state)
    : AboutBox(state, QSize(6240, 3960), kFiscoraWindow)
{
    // Without a frame the box would melt into the main window of the same colour.
    auto* edge = new QFrame(this);
    edge->setFrameShape(QFrame::Box);
    edge->setStyleSheet(QStringLiteral("color: rgb(64, 64, 64);"));
    // The frame covers the whole box, because rect() already has the size the base constructor
    // gave the window.
    edge->setGeometry(rect());

    // Each label gets word wrap, so a long line breaks inside its rectangle instead of being cut
    // off at the edge.
    auto aligned = [&](const QString& name, QRect r, Qt::Alignment align) {
        QLabel* l = label(name, r);
        l->setAlignment(align);
        l->setWordWrap(true);
        return l;
    };
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("picIcon"));
    icon->setPixmap(QIcon(QStringLiteral(":/register/icons/report.svg")).pixmap(twipsSize(480, 480)));
    icon->setGeometry(twipsRect(150, 150, 540, 540));
    lblDescription = aligned(QStringLiteral("lblDescription"), twipsRect(840, 180, 5250, 900), Qt::AlignCenter);
    lblVersion = aligned(QStringLiteral("lblVersion"), twipsRect(840, 1140, 5250, 300), Qt::AlignCenter);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: rgb(128, 128, 128);"));
    line->setGeometry(twipsRect(150, 1620, 5940, 30));
    lblTitle =
        aligned(QStringLiteral("lblTitle"), twipsRect(150, 1760, 5940, 300), Qt::AlignLeft | Qt::AlignVCenter);
    lblDisclaimer =
        aligned(QStringLiteral("lblDisclaimer"), twipsRect(150, 2090, 5940, 560), Qt::AlignLeft | Qt::AlignTop);
    // lblFolder does not use the aligned helper, so only its alignment changes and it keeps
    // label()'s own wrapping.
    lblFolder = label(QStringLiteral("lblFolder"), twipsRect(150, 2700, 5940, 300));
    lblFolder->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // The exit button is centred under the text: 2820 + 600 / 2 = 3120, which is the middle of the
    // 6240 width.
    addExits(QStringLiteral(":/register/icons/exit.svg"), twipsRect(2820, 3220, 600, 540), twipsSize(420, 420));
    centreOnScreen(this);
}

void frmAbout::fillTexts()
{
    lblDescription->setText(
        QStringLiteral("Програма за сервизно и административно обслужване на Фискални Устройства"));
    lblVersion->setText(QStringLiteral("Версия 3.1.0"));
    lblTitle->setText(QStringLiteral("Поддръжка: екипът на програмата Fiscora"));
    lblDisclaimer->setText(
        QStringLiteral("Всички права запазени. Програмата се използва съгласно договора за поддръжка."));
}
