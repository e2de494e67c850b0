// Keystroke to repaint, seen from outside the program: sends keys to a
// window through the X server (XTest) and times each until the server
// reports the window's pixels changed (XDamage), so the figure covers the
// event's delivery, the program's handling, its paint and the copy of the
// new pixels to the window. The program needs no probe of its own.
//
// usage: keystroke_driver WINDOW_ID SAMPLES SETUP_KEYS TIMED_KEYS
//   SETUP_KEYS: keys typed once, untimed, e.g. "1 7 2 Tab 1 6 Tab"
//   TIMED_KEYS: keys typed in turn for the samples, e.g. "6 BackSpace"
// Prints one time in microseconds a line.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Shorter than half the caret's blink period: every key restarts the blink,
// so no blink repaint falls inside a sample.
constexpr auto kBetweenKeys = std::chrono::milliseconds(80);
constexpr int kTimeoutMs = 2000;
constexpr int kWarmUp = 10;

std::vector<KeyCode> Keys(Display* display, const char* names) {
    std::vector<KeyCode> codes;
    std::istringstream words(names);
    for (std::string name; words >> name;) {
        const KeySym sym = XStringToKeysym(name.c_str());
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
        if (code == 0) {
            std::fprintf(stderr, "keystroke_driver: no key for \"%s\"\n", name.c_str());
            std::exit(2);
        }
        codes.push_back(code);
    }
    return codes;
}

void Press(Display* display, KeyCode code) {
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
}

// Waits for the first damage report after the key; false on a timeout.
bool AwaitDamage(Display* display, int damageEvent) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == damageEvent + XDamageNotify) return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left.count()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: keystroke_driver WINDOW_ID SAMPLES SETUP_KEYS TIMED_KEYS\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "keystroke_driver: cannot open display \"%s\"\n", XDisplayName(nullptr));
        return 1;
    }
    int damageEvent = 0, damageError = 0, xtest = 0, major = 0, minor = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError) ||
        !XTestQueryExtension(display, &xtest, &xtest, &major, &minor)) {
        std::fprintf(stderr, "keystroke_driver: the X server lacks XDamage or XTest\n");
        return 1;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const int samples = std::atoi(argv[2]);
    const std::vector<KeyCode> setup = Keys(display, argv[3]);
    const std::vector<KeyCode> timed = Keys(display, argv[4]);

    // Keys go to the focused window, and within it to the program's focused field.
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (const KeyCode code : setup) {
        Press(display, code);
        std::this_thread::sleep_for(kBetweenKeys);
    }

    const Damage damage = XDamageCreate(display, window, XDamageReportNonEmpty);
    for (int i = 0; i < kWarmUp + samples; ++i) {
        std::this_thread::sleep_for(kBetweenKeys);
        // Forget earlier damage, so the next report is this key's.
        XDamageSubtract(display, damage, None, None);
        XSync(display, True);
        const auto start = std::chrono::steady_clock::now();
        Press(display, timed[static_cast<std::size_t>(i) % timed.size()]);
        if (!AwaitDamage(display, damageEvent)) {
            std::fprintf(stderr, "keystroke_driver: no repaint within %d ms of a key\n", kTimeoutMs);
            return 1;
        }
        const auto took = std::chrono::steady_clock::now() - start;
        if (i >= kWarmUp)
            std::printf("%.1f\n", std::chrono::duration<double, std::micro>(took).count());
    }
    XDamageDestroy(display, damage);
    XCloseDisplay(display);
    return 0;
}
