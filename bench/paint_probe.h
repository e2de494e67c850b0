// Start-up probes: note the moment a window first paints, and the resident
// memory then, on CLOCK_MONOTONIC so the runner can measure from the fork.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

namespace maskcraft::bench {

inline long long MonotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Calls `painted` once for the first paint of a widget in a window that
// `matches` picks.
class FirstPaint : public QObject {
public:
    FirstPaint(std::function<bool(QWidget*)> matches, std::function<void()> painted)
        : matches_(std::move(matches)), painted_(std::move(painted)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!done_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            matches_(static_cast<QWidget*>(watched)->window())) {
            done_ = true;
            painted_();
        }
        return false;
    }

private:
    std::function<bool(QWidget*)> matches_;
    std::function<void()> painted_;
    bool done_ = false;
};

// A key pressed and released on `target`, as the window system delivers it.
inline void Key(QWidget* target, int key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

// Delivers what is pending, repaints included: what changed, as it would
// be on screen, no more.
inline void Paint() {
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}

}  // namespace maskcraft::bench
