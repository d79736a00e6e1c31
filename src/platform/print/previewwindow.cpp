/*
 * Shows one print page in its own top-level window. The constructor captions the window with the
 * template's name and sizes it from the page's twips size, shrunk to the primary screen if needed.
 * Each paint event fills the window dark, fits a white sheet of the page's aspect ratio centred in
 * it, and draws the page onto that sheet with paintPage. Closing accepts the event and emits
 * closed(), and the window then deletes itself.
 */
#include "platform/print/previewwindow.h"

#include "platform/print/pagepainter.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

PreviewWindow::PreviewWindow(const QString& templateName, std::shared_ptr<const PageModel> page)
    : QWidget(nullptr,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      name_(templateName), page_(std::move(page))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(templateName);
    setWindowTitle(templateName);
    WindowRegistry::markProgramWindow(this);

    // The page at its design size, made smaller when the screen is smaller;
    // the page scales with the window either way.
    QSize size = twipsSize(page_->widthTwips(), page_->heightTwips());
    QPoint origin(0, 0);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        const int frame = 40; // title bar and borders
        // The page keeps its aspect ratio within the room: a 1000×1400 page with 1920×1000 free is
        // bounded to 1000×1000, then scaled to about 714×1000.
        size.scale(size.boundedTo(QSize(room.width(), room.height() - frame)), Qt::KeepAspectRatio);
        origin = room.topLeft();
    }
    resize(size);
    move(origin);
}

void PreviewWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    const QSizeF pageSize(page_->widthTwips(), page_->heightTwips());
    // A page with zero width or height shows only the dark background.
    if (pageSize.isEmpty())
        return;
    QSizeF shown = pageSize.scaled(QSizeF(size()), Qt::KeepAspectRatio);
    // This centres the sheet: a 429×600 sheet in an 800×600 window starts at x 185.5, y 0.
    const QRectF target(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
    painter.fillRect(target, Qt::white);
    paintPage(painter, *page_, target);
}

void PreviewWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    emit closed();
}
