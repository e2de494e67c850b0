#include "platform/display.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "maskcraft/text.h"
#include "common/text_conversion.h"

namespace maskcraft {
namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QByteArray file;
    QByteArray function;
    int line;
    QString text;
};

// One opening at a time: the guard lives in main() around one constructor.
struct OpeningState {
    QtMessageHandler previous = nullptr;
    QString program;
    QString platformArgument;
    std::vector<HeldMessage> held;
};
OpeningState* g_opening = nullptr;

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    OpeningState& state = *g_opening;
    if (type != QtFatalMsg) {
        state.held.push_back({type, context.category, context.file, context.function, context.line, text});
        return;
    }
    QStringList messages;
    for (const HeldMessage& m : state.held)
        messages << QString::fromLatin1(m.category) + QStringLiteral(": ") + m.text;
    messages << QString::fromLatin1(context.category ? context.category : "default") + QStringLiteral(": ") + text;
    const QString line = state.program + QStringLiteral(": ") +
                         EscapedLine(DisplayFailureCause(messages, state.platformArgument, qEnvironmentVariable("DISPLAY"),
                                                     qEnvironmentVariable("QT_QPA_PLATFORM"))) +
                         QLatin1Char('\n');
    std::fputs(line.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    // Qt would abort once this returns; its half-built state is not ours to
    // tear down, so no destructors run.
    std::_Exit(1);
}

}  // namespace

DisplayOpening::DisplayOpening(const QString& program, const QString& platformArgument) {
    g_opening = new OpeningState{nullptr, program, platformArgument, {}};
    g_opening->previous = qInstallMessageHandler(HoldMessage);
}

DisplayOpening::~DisplayOpening() { opened(); }

bool DisplayOpening::opened() {
    if (!g_opening) return true;
    const std::unique_ptr<OpeningState> state(std::exchange(g_opening, nullptr));
    qInstallMessageHandler(state->previous);
    if (!QGuiApplication::primaryScreen()) {
        // The platform's first complaint says why, e.g. a framebuffer that
        // would not open.
        QString line = state->program + QStringLiteral(": display platform ") +
                       FromStd(QuoteArgument(ToStd(QGuiApplication::platformName()))) + QStringLiteral(" has no screen");
        for (const HeldMessage& m : state->held) {
            const QString text = m.text.section(QLatin1Char('\n'), 0, 0).remove(QRegularExpression(QStringLiteral("^[:\\s]+"))).trimmed();
            if (m.type != QtDebugMsg && m.type != QtInfoMsg && !text.isEmpty() && !text.startsWith(QLatin1String("QStandardPaths"))) {
                line += QStringLiteral(": ") + text;
                break;
            }
        }
        std::fputs((EscapedLine(line) + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
        return false;
    }
    for (const HeldMessage& m : state->held) {
        const QMessageLogContext context(m.file.constData(), m.line, m.function.constData(), m.category.constData());
        qt_message_output(m.type, context, m.text);
    }
    return true;
}

QString DisplayFailureCause(const QStringList& messages, const QString& platformArgument, const QString& display,
                            const QString& platformVariable) {
    static const QRegularExpression notFound(QStringLiteral("^qt\\.qpa\\.plugin: Could not find the Qt platform plugin \"([^\"]*)\""));
    static const QRegularExpression notLoaded(QStringLiteral("^qt\\.qpa\\.plugin: Could not load the Qt platform plugin \"([^\"]*)\""));
    static const QRegularExpression noXServer(QStringLiteral("^qt\\.qpa\\.xcb: could not connect to display ?([\\s\\S]*)$"));
    static const QRegularExpression available(QStringLiteral("Available platform plugins are: ([^\n]*?)\\.?\\s*$"));

    const QString origin = !platformArgument.isEmpty() ? QStringLiteral("-platform ") + platformArgument
                                                       : QStringLiteral("QT_QPA_PLATFORM=") + platformVariable;
    QStringList unknown;
    QString failed;
    QString cause;
    for (const QString& message : messages) {
        if (const auto m = notFound.match(message); m.hasMatch()) unknown << FromStd(QuoteArgument(ToStd(m.captured(1))));
        if (const auto m = notLoaded.match(message); m.hasMatch()) failed = m.captured(1);
        if (const auto m = noXServer.match(message); m.hasMatch()) {
            const QString name = m.captured(1).trimmed();
            cause = name.isEmpty() && display.isEmpty()
                        ? QStringLiteral("cannot open an X display: DISPLAY is not set")
                        : QStringLiteral("cannot open X display ") + FromStd(QuoteArgument(ToStd(name)));
        }
    }
    if (!cause.isEmpty()) return cause;

    const QString fatal = messages.isEmpty() ? QString() : messages.last().section(QStringLiteral(": "), 1);
    if (!unknown.isEmpty() && failed.isEmpty()) {
        QString text = (unknown.size() == 1 ? QStringLiteral("no display platform ") : QStringLiteral("no display platforms ")) +
                       unknown.join(QStringLiteral(", ")) + QStringLiteral(" (") + origin + QLatin1Char(')');
        if (const auto m = available.match(fatal); m.hasMatch()) text += QStringLiteral("; available: ") + m.captured(1);
        return text;
    }
    // A plugin that loaded and gave up, or Qt's last word when it names none.
    if (failed.isEmpty()) failed = !platformArgument.isEmpty() ? platformArgument : platformVariable;
    QString reason = fatal.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (reason.startsWith(QLatin1String("This application failed to start"))) {
        // Qt's general words, with its advice to reinstall; the warnings
        // before them say more.
        reason.clear();
        for (const QString& message : messages) {
            if (!notFound.match(message).hasMatch() && !notLoaded.match(message).hasMatch() &&
                message.startsWith(QLatin1String("qt.qpa")))
                reason = message.section(QStringLiteral(": "), 1).section(QLatin1Char('\n'), 0, 0).trimmed();
        }
    }
    QString text = failed.isEmpty()
                       ? QStringLiteral("cannot open a display")
                       : QStringLiteral("cannot open display platform ") + FromStd(QuoteArgument(ToStd(failed)));
    if (!reason.isEmpty()) text += QStringLiteral(": ") + reason;
    return text;
}

QString EscapedLine(const QString& text) { return QString::fromStdString(EscapeControls(text.toStdString())); }

}  // namespace maskcraft
