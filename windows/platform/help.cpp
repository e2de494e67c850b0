#include "platform/help.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QPointer>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "twips.h"
#include "window_placement.h"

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
        const QUrl target = browser->source().resolved(link);
        if (target.isLocalFile()) browser->setSource(target);
    });

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);

    InstallHelpKey(window);
    return browser;
}

QString TopicOf(const QWidget* widget) {
    for (; widget; widget = widget->parentWidget()) {
        const QString topic = widget->property(kTopicProperty).toString();
        if (!topic.isEmpty()) return topic;
    }
    return {};
}

}  // namespace

QString HelpFilePath() {
    const QString dir = QCoreApplication::applicationDirPath();
    const QStringList candidates{dir + QStringLiteral("/maskcraft.html"),
                                 QDir::cleanPath(dir + QStringLiteral("/../share/maskcraft/maskcraft.html"))};
    for (const QString& candidate : candidates) {
        if (QFileInfo::exists(candidate)) return candidate;
    }
    return candidates.first();
}

bool ShowHelpFile(const QString& path, const QString& topic) {
    const QFileInfo file(path);
    if (!file.isFile()) {
        auto* message = new QMessageBox(
            QMessageBox::Warning, QStringLiteral("Maskcraft Help"),
            QStringLiteral("The help file could not be found. It was looked for here:\n%1")
                .arg(QDir::toNativeSeparators(path)),
            QMessageBox::Ok);
        message->setObjectName(QStringLiteral("helpMissing"));
        message->setAttribute(Qt::WA_DeleteOnClose);
        message->setWindowModality(Qt::NonModal);
        message->show();
        return false;
    }

    if (!helpBrowser) helpBrowser = CreateHelpWindow();
    QUrl url = QUrl::fromLocalFile(file.absoluteFilePath());
    if (!topic.isEmpty()) url.setFragment(topic);
    helpBrowser->setSource(url);

    BringToFront(helpBrowser->window());
    return true;
}

bool ShowHelp(const QString& topic) { return ShowHelpFile(HelpFilePath(), topic); }

void InstallHelpKey(QWidget* window) {
    if (!window || window->findChild<QShortcut*>(QStringLiteral("helpKey"), Qt::FindDirectChildrenOnly)) return;
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1), window);
    key->setObjectName(QStringLiteral("helpKey"));
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, window, [] { ShowHelp(CurrentHelpTopic()); });
}

QString CurrentHelpTopic() {
    QString topic = TopicOf(QApplication::focusWidget());
    if (topic.isEmpty()) topic = TopicOf(QApplication::activeWindow());
    return topic.isEmpty() ? QStringLiteral("contents") : topic;
}

QTextBrowser* HelpBrowser() { return helpBrowser; }

}  // namespace maskcraft
