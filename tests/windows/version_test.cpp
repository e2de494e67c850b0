// Every place the window shows the version reads the generated one: the
// splash and the About box show "MAJOR.MINOR", as the help page does.
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <functional>
#include <memory>

#include "classful/frm_about.h"
#include "classful/frm_startup.h"
#include "maskcraft/plan.h"
#include "maskcraft/version.h"

class VersionTest : public QObject {
    Q_OBJECT
private slots:
    void shown_data();
    void shown();
    void helpPage();
};

using Source = std::function<QString()>;
Q_DECLARE_METATYPE(Source)

namespace {
QString ShortVersion() { return QString::fromLatin1(maskcraft::kVersion).section(QLatin1Char('.'), 0, 1); }

QString LabelText(QWidget* window, const char* name) {
    auto* label = window->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("(no %1)").arg(QLatin1String(name));
}
}  // namespace

void VersionTest::shown_data() {
    QTest::addColumn<Source>("source");
    QTest::addColumn<QString>("expected");
    QTest::newRow("splash") << Source([] {
        maskcraft::NetworkPlan plan;
        const std::unique_ptr<maskcraft::frm_Startup> splash(new maskcraft::frm_Startup(plan));
        return LabelText(splash.get(), "lbl_Version");
    }) << QStringLiteral("Version %1").arg(ShortVersion());
    QTest::newRow("About box") << Source([] {
        maskcraft::frm_About* box = maskcraft::frm_About::showAbout();
        const QString text = LabelText(box, "lbl_ProductVersion");
        box->close();  // deletes itself once the event loop gets to it
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return text;
    }) << QStringLiteral("The Maskcraft Version %1").arg(ShortVersion());
}

void VersionTest::shown() {
    QFETCH(Source, source);
    QFETCH(QString, expected);
    QCOMPARE(source(), expected);
}

void VersionTest::helpPage() {
    QFile help(QCoreApplication::applicationDirPath() + QStringLiteral("/maskcraft.html"));
    QVERIFY2(help.open(QIODevice::ReadOnly), qPrintable(help.fileName()));
    const QString page = QString::fromUtf8(help.readAll());
    QVERIFY(page.contains(QStringLiteral("<b>The Maskcraft Version %1</b>").arg(ShortVersion())));
    QVERIFY(!page.contains(QLatin1String("@MASKCRAFT")));
}

QTEST_MAIN(VersionTest)
#include "version_test.moc"
