// Maskcraft: reads its command line, then opens the splash, which hands over
// to the main frame.
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <cstdio>
#include <optional>

#include "planner/blockplan.h"
#include "classful/frm_startup.h"
#include "maskcraft/plan.h"
#include "maskcraft/plan_file.h"
#include "classful/mdiform1.h"
#include "planner/plan_recovery.h"
#include "maskcraft/version.h"
#include "platform/display.h"

namespace {

constexpr char kProgram[] = "maskcraft";

// Qt's own options, taken by QApplication below: accepted here so that they
// are not refused as unknown, and hidden from --help, which is about ours.
// Returns them for --help-all.
QString AddQtOptions(QCommandLineParser& parser) {
    QString list;
    const auto add = [&](const char* name, const QString& value) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), value);
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
        list += QStringLiteral("  -%1%2\n").arg(QLatin1String(name), value.isEmpty() ? value : QLatin1Char(' ') + value);
    };
    for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                             "qwindowicon", "qwindowtitle", "qmljsdebugger", "session", "display", "geometry", "name",
                             "style", "stylesheet", "visual"})
        add(name, QStringLiteral("<value>"));
    for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) add(name, QString());
    return list;
}

// Writes `text` to stdout; a failed write is an error, not a success.
int PrintAndExit(const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    const bool written = std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout) ==
                             static_cast<size_t>(bytes.size()) &&
                         std::fflush(stdout) == 0;
    if (written) return 0;
    std::fprintf(stderr, "%s: could not write to standard output\n", kProgram);
    return 1;
}

// The plan in `path`, checked as the planner checks it; nothing, with the
// reason, when it cannot be read or planned.
std::optional<maskcraft::PlanTree> ReadPlan(const QString& path, QString* why) {
    const auto text = maskcraft::ReadInputFile(QFile::encodeName(path).toStdString());
    if (!text) {
        *why = QString::fromStdString(text.Error());
        return std::nullopt;
    }
    return maskcraft::BlockPlan::Plannable(*text, why);
}

}  // namespace

int main(int argc, char* argv[]) {
    // Read before any window or display exists, so that --help, --version and
    // a mistyped option work without one.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(maskcraft::kSummary) +
                                     QStringLiteral(".\nSaves reports and plans as text, CSV or PDF; maskcraft-report "
                                                    "prints the same plans for scripts.\nTakes the standard Qt "
                                                    "options too (-platform, -display, -style, ...)."));
    // Qt's options are single-dash words: -platform is not -p -l -a ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addPositionalArgument(QStringLiteral("plan"), QStringLiteral("a plan file (.mcplan) to open in the Classless Plan window"),
                                 QStringLiteral("[FILE.mcplan]"));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QString qtOptions = AddQtOptions(parser);

    const QString usage = QStringLiteral(" (see --help)\n");
    if (!parser.parse(arguments)) {
        QString error = parser.errorText();
        if (error.endsWith(QLatin1Char('.'))) error.chop(1);
        std::fputs(qPrintable(QString::fromLatin1(kProgram) + QStringLiteral(": ") + maskcraft::EscapedLine(error) + usage),
                   stderr);
        return 2;
    }
    const bool helpAll = parser.isSet(QStringLiteral("help-all"));
    if (parser.isSet(help) || helpAll) {
        // The help text names the program as it was started, which takes an
        // application object; a core one needs no display.
        QCoreApplication core(argc, argv);
        QString text = parser.helpText();
        if (helpAll) text += QStringLiteral("\nQt options, passed on to Qt:\n") + qtOptions;
        return PrintAndExit(text);
    }
    if (parser.isSet(version)) return PrintAndExit(QStringLiteral("%1 %2\n").arg(kProgram, maskcraft::kVersion));
    if (parser.positionalArguments().size() > 1) {
        std::fputs(qPrintable(QString::fromLatin1(kProgram) + QStringLiteral(": unexpected argument '") +
                              maskcraft::EscapedLine(parser.positionalArguments().at(1)) + QLatin1Char('\'') + usage),
                   stderr);
        return 2;
    }
    // A plan file is read and checked before any window: one that cannot be
    // opened says why on one line, and nothing opens.
    std::optional<maskcraft::PlanTree> inputs;
    QString planPath;
    if (!parser.positionalArguments().isEmpty()) {
        planPath = QFileInfo(parser.positionalArguments().first()).absoluteFilePath();
        QString why;
        inputs = ReadPlan(planPath, &why);
        if (!inputs) {
            std::fputs(qPrintable(QString::fromLatin1(kProgram) + QStringLiteral(": ") +
                                  maskcraft::EscapedLine(parser.positionalArguments().first() + QStringLiteral(": ") + why) +
                                  QLatin1Char('\n')),
                       stderr);
            return 2;
        }
    }

    maskcraft::DisplayOpening opening(QString::fromLatin1(kProgram), parser.value(QStringLiteral("platform")));
    QApplication app(argc, argv);
    if (!opening.opened()) return 1;
    QApplication::setApplicationName(QStringLiteral("Maskcraft"));
    QApplication::setApplicationVersion(QString::fromLatin1(maskcraft::kVersion));
    // Ties the windows to the desktop entry: the Wayland app id, and the
    // launcher's StartupWMClass on X11.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.maskcraft.Maskcraft"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/maskcraft/maskcraft.svg")));

    maskcraft::NetworkPlan plan;
    auto* splash = new maskcraft::frm_Startup(plan);
    splash->afterHandOver([inputs, planPath](maskcraft::MDIForm1& frame) {
        if (inputs) frame.openPlan(*inputs, planPath);
        frame.offerRecovery();
    });
    splash->show();
    const int code = QApplication::exec();
    // A discarded plan's recovery file is gone before the program is.
    maskcraft::PlanRecovery::FinishWrites();
    return code;
}
