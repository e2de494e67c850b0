#include "classful/window_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace maskcraft {

void BringToFront(QWidget* window) {
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

namespace {

// How long a grown window is kept on the screen while the window manager
// places it.
constexpr int kFrameWaitMs = 2000;
// How long a shown window waits for the window manager's frame, to centre
// it once more: on a busy machine the frame can come seconds late, and the
// wait costs nothing, as it ends with the first framed centring.
constexpr int kCentreWaitMs = 15000;

bool HasFrame(const QWidget* window) { return window->frameGeometry() != window->geometry(); }

void MoveFrameToCentre(QWidget* window) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->geometry();
    const QSize frame = window->frameGeometry().size();
    window->move(area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2);
}

// Until the window manager has decorated a window, its frame geometry is
// only the client area, and centring that leaves the frame off centre by
// half the title bar. This centres once more when the frame is known.
class CentreWhenFramed : public QObject {
public:
    explicit CentreWhenFramed(QWidget* window) : QObject(window), window_(window) {
        setObjectName(QStringLiteral("centreWhenFramed"));
        window->installEventFilter(this);
        if (window->isVisible()) QTimer::singleShot(kCentreWaitMs, this, &CentreWhenFramed::Done);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Show:
                QTimer::singleShot(kCentreWaitMs, this, &CentreWhenFramed::Done);
                break;
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::WindowActivate:
                if (window_->isVisible() && HasFrame(window_)) {
                    Done();
                    MoveFrameToCentre(window_);
                }
                break;
            default:
                break;
        }
        return false;
    }

private:
    void Done() {
        window_->removeEventFilter(this);
        deleteLater();
    }

    QWidget* const window_;
};

// A window manager sizes and decorates a window some time after it was
// asked to, and may put it elsewhere meanwhile: until then, each new
// geometry it reports is brought back whole onto the screen.
class KeepWhenPlaced : public QObject {
public:
    explicit KeepWhenPlaced(QWidget* window) : QObject(window), window_(window) {
        setObjectName(QStringLiteral("keepWhenPlaced"));
        window->installEventFilter(this);
        QTimer::singleShot(kFrameWaitMs, this, [this] {
            window_->removeEventFilter(this);
            deleteLater();
        });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && window_->isVisible()) {
            const QScreen* screen = window_->screen();
            const QRect frame = window_->frameGeometry();
            if (screen && frame != KeptOnScreen(frame, screen->availableGeometry()))
                window_->move(KeptOnScreen(frame, screen->availableGeometry()).topLeft());
        }
        return false;
    }

private:
    QWidget* const window_;
};

}  // namespace

QRect KeptOnScreen(QRect frame, const QRect& available) {
    if (available.isEmpty()) return frame;
    frame.moveRight(std::min(frame.right(), available.right()));
    frame.moveBottom(std::min(frame.bottom(), available.bottom()));
    frame.moveLeft(std::max(frame.left(), available.left()));
    frame.moveTop(std::max(frame.top(), available.top()));
    return frame;
}

void GrowOnScreen(QWidget* window, QSize size) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QSize decorations = window->frameGeometry().size() - window->size();
    window->resize(size);
    if (!screen) return;
    window->move(KeptOnScreen(QRect(window->frameGeometry().topLeft(), size + decorations), screen->availableGeometry())
                     .topLeft());
    if (window->isVisible() && !window->findChild<QObject*>(QStringLiteral("keepWhenPlaced"), Qt::FindDirectChildrenOnly))
        new KeepWhenPlaced(window);
}

void CentreOnScreen(QWidget* window) {
    MoveFrameToCentre(window);
    if (HasFrame(window) || window->windowFlags().testFlag(Qt::FramelessWindowHint)) return;
    if (!window->findChild<QObject*>(QStringLiteral("centreWhenFramed"), Qt::FindDirectChildrenOnly))
        new CentreWhenFramed(window);
}

}  // namespace maskcraft
