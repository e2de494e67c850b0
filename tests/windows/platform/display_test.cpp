// What the one line says when Qt gives up on the display, for platforms the
// process tests cannot reach here (Wayland is not installed), and for lists
// of platforms. The real runs are the window_binary.* tests.
#include <QTest>

#include "platform/display.h"

// Feeds lists of Qt log messages, with the platform argument, the display name and the platform
// variable, to DisplayFailureCause and compares the answer with one exact line. The rows of
// cause_data reach cause by column name, one run per row, so the two have to agree on names and
// types. escapedLine stands apart and checks how control characters are made visible. The messages
// are fixed text, so the tests need no display.
class DisplayTest : public QObject {
    Q_OBJECT
private slots:
    void cause_data();
    void cause();
    void escapedLine();
};

void DisplayTest::cause_data() {
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("platformArgument");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("platformVariable");
    QTest::addColumn<QString>("expected");

    // The closing message in the rows that use it. Its plugin list supplies the "available: xcb,
    // wayland" of the last row, while its advice and its line breaks must stay out of the result.
    const QString giveUp = QStringLiteral(
        "default: This application failed to start because no Qt platform plugin could be initialized. "
        "Reinstalling the application may fix this problem.\n\nAvailable platform plugins are: xcb, wayland.\n");
    QTest::newRow("wayland without a compositor")
        << QStringList{QStringLiteral("qt.qpa.wayland: Failed to create wl_display (No such file or directory)"),
                       QStringLiteral("qt.qpa.plugin: Could not load the Qt platform plugin \"wayland\" in \"\" even "
                                      "though it was found."),
                       giveUp}
        << QString() << QString() << QStringLiteral("wayland")
        << QStringLiteral("cannot open display platform \"wayland\": Failed to create wl_display (No such file or "
                          "directory)");
    // The variable lists "nowhere" before "xcb", and the messages follow that order. The expected
    // line tells only of the second, because a plugin that was found and failed says more than a
    // name nobody knows.
    QTest::newRow("unknown, then one that fails: the failure is the cause")
        << QStringList{QStringLiteral("qt.qpa.plugin: Could not find the Qt platform plugin \"nowhere\" in \"\""),
                       QStringLiteral("qt.qpa.xcb: could not connect to display :5"),
                       QStringLiteral("qt.qpa.plugin: Could not load the Qt platform plugin \"xcb\" in \"\" even "
                                      "though it was found."),
                       giveUp}
        << QString() << QStringLiteral(":5") << QStringLiteral("nowhere;xcb")
        << QStringLiteral("cannot open X display \":5\"");
    // No message names a plugin here, so the "eglfs" in the expected line can only come from the
    // platform argument.
    QTest::newRow("a plugin's own fatal message, no plugin named")
        << QStringList{QStringLiteral("default: Could not find DRM device!")} << QStringLiteral("eglfs") << QString()
        << QString() << QStringLiteral("cannot open display platform \"eglfs\": Could not find DRM device!");
    QTest::newRow("Qt's general words only, without its advice")
        << QStringList{giveUp} << QString() << QString() << QString() << QStringLiteral("cannot open a display");
    QTest::newRow("two unknown platforms")
        << QStringList{QStringLiteral("qt.qpa.plugin: Could not find the Qt platform plugin \"a\" in \"\""),
                       QStringLiteral("qt.qpa.plugin: Could not find the Qt platform plugin \"b\" in \"\""), giveUp}
        << QStringLiteral("a;b") << QString() << QString()
        << QStringLiteral("no display platforms \"a\", \"b\" (-platform a;b); available: xcb, wayland");
}

void DisplayTest::cause() {
    QFETCH(QStringList, messages);
    QFETCH(QString, platformArgument);
    QFETCH(QString, display);
    QFETCH(QString, platformVariable);
    QFETCH(QString, expected);
    QCOMPARE(maskcraft::DisplayFailureCause(messages, platformArgument, display, platformVariable), expected);
}

// Messages about a display quote the user's text in the program's one style.
void DisplayTest::escapedLine() {
    // The line break and the tab each become two visible characters and the byte 0x1b becomes
    // four, so quoted text can neither split the line nor drive a terminal.
    QCOMPARE(maskcraft::EscapedLine(QStringLiteral("a\nb\x1b[2J\tc")), QStringLiteral("a\\nb\\x1b[2J\\tc"));
    // Printable text outside ASCII passes unchanged.
    QCOMPARE(maskcraft::EscapedLine(QStringLiteral(":0 \u00e9")), QStringLiteral(":0 \u00e9"));
}

QTEST_APPLESS_MAIN(DisplayTest)
#include "display_test.moc"
