/*
 * Shows the HTML help document in a single window and picks the topic that F1 opens it at. The key
 * handler asks CurrentHelpTopic() for an anchor, and ShowHelp() then finds the document and loads
 * it there. The window is built on first use and reused until it is closed; closing deletes it
 * with its browser, and the QPointer to that browser turns null by itself, so the next request
 * builds a new one.
 */
#include "platform/help.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPointer>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/failure_notice.h"
#include "classful/twips.h"
#include "classful/window_placement.h"

namespace maskcraft {
namespace {

const char kTopicProperty[] = "helpTopic";

QPointer<QTextBrowser> helpBrowser;

QTextBrowser* CreateHelpWindow() {
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("helpWindow"));
    window->setWindowTitle(QStringLiteral("Maskcraft Help"));
    window->setWindowIcon(QIcon(QStringLiteral(":/maskcraft/maskcraft.svg")));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->resize(TwipsSize(9600, 10800));

    auto* browser = new QTextBrowser(window);
    browser->setObjectName(QStringLiteral("helpBrowser"));
    // Links inside the document are followed here; anything else is left
    // alone rather than handed to another program.
    browser->setOpenExternalLinks(false);
    browser->setOpenLinks(false);
    QObject::connect(browser, &QTextBrowser::anchorClicked, browser, [browser](const QUrl& link) {
        // A bare "#print" resolves to the current document plus that anchor, so it counts as a
        // local file and the page jumps there.
        const QUrl target = browser->source().resolved(link);
        if (target.isLocalFile()) browser->setSource(target);
    });

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);

    InstallHelpKey(window);
    return browser;
}

// The nearest widget wins: a topic set on a dialog serves its fields unless one has its own. A
// null widget gives an empty topic.
QString TopicOf(const QWidget* widget) {
    for (; widget; widget = widget->parentWidget()) {
        const QString topic = widget->property(kTopicProperty).toString();
        if (!topic.isEmpty()) return topic;
    }
    return {};
}

// The result points into `candidates`, so that list must outlive it. A directory with the right
// name does not count.
QStringList::const_iterator FirstFile(const QStringList& candidates) {
    return std::find_if(candidates.begin(), candidates.end(), [](const QString& path) { return QFileInfo(path).isFile(); });
}

}  // namespace

QStringList HelpFileCandidates() {
    const QString dir = QCoreApplication::applicationDirPath();
    // From /opt/app/bin this gives /opt/app/share/maskcraft/maskcraft.html.
    return {dir + QStringLiteral("/maskcraft.html"),
            QDir::cleanPath(dir + QStringLiteral("/../share/maskcraft/maskcraft.html"))};
}

QString HelpFilePath() {
    const QStringList candidates = HelpFileCandidates();
    const auto found = FirstFile(candidates);
    return found == candidates.end() ? candidates.first() : *found;
}

bool ShowHelpFile(const QStringList& candidates, const QString& topic) {
    const auto found = FirstFile(candidates);
    if (found == candidates.end()) {
        QStringList places;
        for (const QString& path : candidates) places << QDir::toNativeSeparators(path);
        ShowFailureNotice(QStringLiteral("helpMissing"), QStringLiteral("Maskcraft Help"),
                          QStringLiteral("The help file could not be found. It was looked for here:\n%1")
                              .arg(places.join(QLatin1Char('\n'))));
        return false;
    }
    const QFileInfo file(*found);

    if (!helpBrowser) helpBrowser = CreateHelpWindow();
    // Made absolute because relative links in the page are resolved against this URL.
    QUrl url = QUrl::fromLocalFile(file.absoluteFilePath());
    if (!topic.isEmpty()) url.setFragment(topic);
    helpBrowser->setSource(url);

    BringToFront(helpBrowser->window());
    return true;
}

bool ShowHelp(const QString& topic) { return ShowHelpFile(HelpFileCandidates(), topic); }

void InstallHelpKey(QWidget* window) {
    // The named child marks a window that already has the key. A second F1 shortcut would make the
    // key ambiguous, and Qt then stops emitting activated().
    if (!window || window->findChild<QShortcut*>(QStringLiteral("helpKey"), Qt::FindDirectChildrenOnly)) return;
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1), window);
    key->setObjectName(QStringLiteral("helpKey"));
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, window, [] { ShowHelp(CurrentHelpTopic()); });
}

QString CurrentHelpTopic() {
    QString topic = TopicOf(QApplication::focusWidget());
    // Reached when nothing has the focus, or when neither the focus widget nor its ancestors name
    // a topic.
    if (topic.isEmpty()) topic = TopicOf(QApplication::activeWindow());
    return topic.isEmpty() ? QStringLiteral("contents") : topic;
}

QTextBrowser* HelpBrowser() { return helpBrowser; }

}  // namespace maskcraft
