// The About box: its keys, the single instance, and the system information
// command against fake programs on a PATH of our own.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "classful/frm_about.h"

using maskcraft::frm_About;

class FrmAboutTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void keys_data();
    void keys();
    void oneBoxLookingUpOnlyWhenCreated();
    void sysInfoStartsTheProgram();
    void sysInfoFailureIsReported();

private:
    static QPushButton* Button(frm_About* box, const char* name) { return box->findChild<QPushButton*>(name); }
    // A hardinfo that leaves a marker file, in a PATH directory with a blank in its name.
    void InstallFakeSysInfo();
    frm_About* OpenActiveBox();

    QByteArray savedPath_;
    std::unique_ptr<QTemporaryDir> temp_;
    QString binDir_;
    QString marker_;
    QPointer<frm_About> box_;
};

void FrmAboutTest::initTestCase() {
#ifndef Q_OS_UNIX
    QSKIP("The fake system information program is a shell script.");
#endif
    savedPath_ = qgetenv("PATH");
}

void FrmAboutTest::init() {
    temp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(temp_->isValid());
    binDir_ = temp_->filePath(QStringLiteral("with blank"));
    marker_ = temp_->filePath(QStringLiteral("started"));
    QVERIFY(QDir().mkpath(binDir_));
    qputenv("PATH", QFile::encodeName(binDir_));  // nothing on it yet
}

void FrmAboutTest::cleanup() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(w) || qobject_cast<frm_About*>(w)) w->close();
    QTRY_VERIFY(box_.isNull());
    qputenv("PATH", savedPath_);
    temp_.reset();
}

void FrmAboutTest::InstallFakeSysInfo() {
    QFile script(binDir_ + QStringLiteral("/hardinfo"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho started > '" + QFile::encodeName(marker_) + "'\n");
    script.close();
    QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner | QFile::ExeUser));
}

frm_About* FrmAboutTest::OpenActiveBox() {
    box_ = frm_About::showAbout();
    if (!QTest::qWaitForWindowActive(box_)) return nullptr;
    return box_;
}

void FrmAboutTest::keys_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("pressesOk");
    QTest::addColumn<bool>("closes");

    QTest::newRow("Return on OK") << "cmd_OK" << int(Qt::Key_Return) << true << true;
    QTest::newRow("Enter on OK") << "cmd_OK" << int(Qt::Key_Enter) << true << true;
    QTest::newRow("Escape on OK") << "cmd_OK" << int(Qt::Key_Escape) << false << true;
    QTest::newRow("Escape on System Info") << "cmd_SysInfo" << int(Qt::Key_Escape) << false << false;
    QTest::newRow("Return on System Info") << "cmd_SysInfo" << int(Qt::Key_Return) << true << true;
}

void FrmAboutTest::keys() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, pressesOk);
    QFETCH(bool, closes);

    InstallFakeSysInfo();
    frm_About* box = OpenActiveBox();
    QVERIFY(box);
    QCOMPARE(QApplication::focusWidget(), Button(box, "cmd_OK"));
    QSignalSpy okClicks(Button(box, "cmd_OK"), &QPushButton::clicked);
    QPushButton* target = Button(box, focus.toLatin1().constData());
    QVERIFY(target->isVisible());
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);

    QTest::keyClick(target, Qt::Key(key));

    QCOMPARE(okClicks.count(), pressesOk ? 1 : 0);
    if (closes) {
        QTRY_VERIFY(box_.isNull());
    } else {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(box_);
        QVERIFY(box_->isVisible());
    }
    QVERIFY(!QFile::exists(marker_));
}

void FrmAboutTest::oneBoxLookingUpOnlyWhenCreated() {
    frm_About* first = frm_About::showAbout();
    box_ = first;
    QVERIFY(first->SysInfoPath.isEmpty());
    QVERIFY(Button(first, "cmd_SysInfo")->isHidden());

    // A program that appears while the box is open is not picked up by it.
    InstallFakeSysInfo();
    QCOMPARE(frm_About::showAbout(), first);
    QVERIFY(Button(first, "cmd_SysInfo")->isHidden());
    int boxes = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) boxes += qobject_cast<frm_About*>(w) ? 1 : 0;
    QCOMPARE(boxes, 1);

    // Closing unloads it; the next one looks again.
    first->close();
    QTRY_VERIFY(box_.isNull());
    box_ = frm_About::showAbout();
    QCOMPARE(box_->SysInfoPath, binDir_ + QStringLiteral("/hardinfo"));
    QVERIFY(Button(box_, "cmd_SysInfo")->isVisible());
}

// The failure notice, top-level as every failure notice is, when one is shown.
QMessageBox* SysInfoNotice() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("sysInfoFailed") && w->isVisible()) return qobject_cast<QMessageBox*>(w);
    return nullptr;
}

void FrmAboutTest::sysInfoStartsTheProgram() {
    InstallFakeSysInfo();
    box_ = frm_About::showAbout();
    QTest::mouseClick(Button(box_, "cmd_SysInfo"), Qt::LeftButton);
    QTRY_VERIFY(QFile::exists(marker_));
    QVERIFY(!SysInfoNotice());
}

void FrmAboutTest::sysInfoFailureIsReported() {
    InstallFakeSysInfo();
    box_ = frm_About::showAbout();
    QVERIFY(QFile::remove(box_->SysInfoPath));
    QTest::mouseClick(Button(box_, "cmd_SysInfo"), Qt::LeftButton);
    QMessageBox* message = SysInfoNotice();
    QVERIFY(message);
    QVERIFY(message->text().contains(binDir_));
    QVERIFY(box_->isVisible());
}

QTEST_MAIN(FrmAboutTest)
#include "frm_about_test.moc"
