// Opening the display. When Qt can set up no platform plugin it aborts, after
// advising a reinstall; the program says instead, on one line, which display
// or platform could not be opened, and exits with status 1.
#pragma once

#include <QString>
#include <QStringList>

namespace maskcraft {

// Lives while the QApplication is constructed. Qt's messages are held back
// meanwhile: if Qt gives up, "PROGRAM: CAUSE" goes to stderr and the process
// exits 1. opened() passes the held messages on, or, when the platform came
// up without a screen (where Qt would abort at the first window), prints the
// line itself and returns false: the caller then exits 1.
class DisplayOpening {
public:
    // `platformArgument`: the value of -platform, empty when not given.
    DisplayOpening(const QString& program, const QString& platformArgument);
    ~DisplayOpening();
    DisplayOpening(const DisplayOpening&) = delete;
    DisplayOpening& operator=(const DisplayOpening&) = delete;

    bool opened();
};

// The cause, from Qt's messages while opening ("category: text", the fatal
// one last), -platform's value and the environment's DISPLAY and
// QT_QPA_PLATFORM (empty when unset).
QString DisplayFailureCause(const QStringList& messages, const QString& platformArgument, const QString& display,
                            const QString& platformVariable);

// `text` with control characters written as C escapes (\n, \x1b), as every
// message of the program writes them: a message quoting it stays on one line
// and sends nothing to the terminal.
QString EscapedLine(const QString& text);

}  // namespace maskcraft
