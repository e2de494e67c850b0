// The network details window and its notices, driven through the keyboard.
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "classful/form1.h"
#include "classful/notices.h"

using maskcraft::Error254;
using maskcraft::Error255;
using maskcraft::Form1;

class Form1Test : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startState_data();
    void startState();
    void openFieldsTakeTypingBeforeTheFirstOctet();
    void outputLabelsTakeNoFocus_data();
    void outputLabelsTakeNoFocus();
    void typingFirstOctetOpensAndLocksFields();
    void octetAbove255IsRefusedWithOneNotice();
    void countAbove254IsRefused();
    void negativeOctetPasses();
    void emptyCountGivesClassDefaultMask();
    void tabOrderFollowsClass_data();
    void tabOrderFollowsClass();
    void timerRefreshesCaptions();
    void editingFirstOctetClearsOpenFields();
    void reportInputsAreTheTextsAsTyped();
    void noticeKeys();

private:
    QLineEdit* Field(const char* name) const { return form_->findChild<QLineEdit*>(name); }
    QString Caption(const char* name) const { return form_->findChild<QLabel*>(name)->text(); }
    template <typename Notice>
    static QList<Notice*> OpenNotices() {
        QList<Notice*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* n = qobject_cast<Notice*>(w); n && n->isVisible()) found << n;
        return found;
    }
    static void CloseNotices() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<maskcraft::RangeNotice*>(w)) w->close();
        QTRY_VERIFY(OpenNotices<Error255>().isEmpty() && OpenNotices<Error254>().isEmpty());
    }

    maskcraft::NetworkPlan plan_;
    std::unique_ptr<Form1> form_;
};

void Form1Test::init() {
    plan_ = {};
    form_ = std::make_unique<Form1>(plan_);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void Form1Test::cleanup() {
    form_.reset();
    CloseNotices();
}

void Form1Test::startState_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("tabStop");
    QTest::newRow("Text1") << "Text1" << false << true;
    QTest::newRow("Text2") << "Text2" << false << true;
    QTest::newRow("Text3") << "Text3" << false << true;
    QTest::newRow("Text4") << "Text4" << true << false;
    QTest::newRow("Text5") << "Text5" << false << true;
}

void Form1Test::startState() {
    QFETCH(QString, field);
    QFETCH(bool, readOnly);
    QFETCH(bool, tabStop);
    QLineEdit* edit = Field(field.toLatin1().constData());
    QCOMPARE(edit->text(), QString());
    QCOMPARE(edit->isReadOnly(), readOnly);
    QCOMPARE(edit->focusPolicy() == Qt::StrongFocus, tabStop);
    QCOMPARE(plan_.MaxSubnets, 1);  // the plan matches the empty fields before the first tick
}

void Form1Test::openFieldsTakeTypingBeforeTheFirstOctet() {
    QTest::keyClicks(Field("Text2"), "16");
    QTest::keyClicks(Field("Text3"), "5");
    QTest::keyClicks(Field("Text4"), "7");
    QCOMPARE(Field("Text2")->text(), QStringLiteral("16"));
    QCOMPARE(Field("Text3")->text(), QStringLiteral("5"));
    QCOMPARE(Field("Text4")->text(), QString());
}

void Form1Test::outputLabelsTakeNoFocus_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("value");
    QTest::newRow("Label2") << "Label2" << "Class B";
    QTest::newRow("Label6") << "Label6" << "255.255.224.0";
    QTest::newRow("Label8") << "Label8" << "32";
}

void Form1Test::outputLabelsTakeNoFocus() {
    QFETCH(QString, label);
    QFETCH(QString, value);
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    QTest::keyClicks(Field("Text1"), "172");
    QTest::keyClicks(Field("Text5"), "6");
    Field("Text5")->setFocus();
    auto* output = form_->findChild<QLabel*>(label);
    QTest::mouseClick(output, Qt::LeftButton);
    QTest::mouseDClick(output, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), Field("Text5"));
    // Still read out as text.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(output);
    QVERIFY(accessible && accessible->textInterface());
    QCOMPARE(accessible->textInterface()->text(0, accessible->textInterface()->characterCount()), value);
    QCOMPARE(accessible->text(QAccessible::Value), value);
}

void Form1Test::typingFirstOctetOpensAndLocksFields() {
    QLineEdit* text1 = Field("Text1");
    QTest::keyClick(text1, Qt::Key_1);
    QTest::keyClick(text1, Qt::Key_7);
    for (const char* name : {"Text2", "Text3", "Text4"}) {
        QCOMPARE(Field(name)->text(), QStringLiteral("0"));
        QVERIFY(Field(name)->isReadOnly());
        QCOMPARE(Field(name)->focusPolicy(), Qt::ClickFocus);
    }
    QTest::keyClick(text1, Qt::Key_2);
    QCOMPARE(Field("Text2")->text(), QString());
    QVERIFY(!Field("Text2")->isReadOnly());
    QCOMPARE(Field("Text2")->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(Field("Text3")->text(), QStringLiteral("0"));
    QVERIFY(Field("Text3")->isReadOnly());
    QCOMPARE(Caption("Label2"), QStringLiteral("Class B"));
    QCOMPARE(Caption("Label6"), QStringLiteral("255.255.0.0"));
    QCOMPARE(plan_.AddressClass, maskcraft::ClassCode::B);
}

void Form1Test::octetAbove255IsRefusedWithOneNotice() {
    QLineEdit* text1 = Field("Text1");
    QTest::keyClicks(text1, "300");
    QCOMPARE(text1->text(), QStringLiteral("255"));
    QCOMPARE(OpenNotices<Error255>().size(), 1);
    QCOMPARE(OpenNotices<Error255>().first()->windowTitle(), QStringLiteral("Octet out of range"));
    QCOMPARE(Field("Text2")->text(), QStringLiteral("0"));
    QVERIFY(Field("Text3")->isReadOnly());
    QCOMPARE(Caption("Label2"), QStringLiteral("Invalid host range! Class E Address"));

    // A second violation while the notice is open reuses it.
    text1->clear();
    QTest::keyClicks(text1, "999");
    QCOMPARE(text1->text(), QStringLiteral("255"));
    QCOMPARE(OpenNotices<Error255>().size(), 1);
}

void Form1Test::countAbove254IsRefused() {
    QTest::keyClicks(Field("Text1"), "172");
    QTest::keyClicks(Field("Text5"), "255");
    QCOMPARE(Field("Text5")->text(), QStringLiteral("254"));
    QCOMPARE(OpenNotices<Error254>().size(), 1);
    QCOMPARE(OpenNotices<Error254>().first()->windowTitle(), QStringLiteral("Out of range"));
    QCOMPARE(Caption("Label6"), QStringLiteral("255.255.255.0"));
    QCOMPARE(Caption("Label8"), QStringLiteral("1"));
    QCOMPARE(plan_.MaxSubnets, 254);
}

void Form1Test::negativeOctetPasses() {
    QTest::keyClicks(Field("Text1"), "-5");
    QCOMPARE(Field("Text1")->text(), QStringLiteral("-5"));
    QVERIFY(OpenNotices<Error255>().isEmpty());
    QVERIFY(Field("Text2")->isReadOnly());
    QCOMPARE(Caption("Label2"), QString());
}

void Form1Test::emptyCountGivesClassDefaultMask() {
    QTest::keyClicks(Field("Text1"), "172");
    QTest::keyClicks(Field("Text5"), "6");
    QCOMPARE(Caption("Label8"), QStringLiteral("32"));
    Field("Text5")->clear();
    QCOMPARE(Caption("Label6"), QStringLiteral("255.255.0.0"));
    QCOMPARE(Caption("Label8"), QString());
    QCOMPARE(plan_.MaxSubnets, 1);
}

void Form1Test::tabOrderFollowsClass_data() {
    QTest::addColumn<QString>("firstOctet");
    QTest::addColumn<QStringList>("stops");
    QTest::newRow("nothing typed") << "" << QStringList{"Text2", "Text3", "Text5"};
    QTest::newRow("class A") << "10" << QStringList{"Text5"};
    QTest::newRow("class B") << "172" << QStringList{"Text2", "Text5"};
    QTest::newRow("class C") << "192" << QStringList{"Text2", "Text3", "Text5"};
}

void Form1Test::tabOrderFollowsClass() {
    QFETCH(QString, firstOctet);
    QFETCH(QStringList, stops);
    form_->activateWindow();
    QLineEdit* text1 = Field("Text1");
    text1->setFocus();
    QTest::keyClicks(text1, firstOctet);
    for (const QString& stop : stops) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), stop);
    }
}

void Form1Test::timerRefreshesCaptions() {
    QTimer* timer = form_->findChild<QTimer*>("Timer1");
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 250);
    // Bypass the change handling: only the tick can bring the captions up to date.
    QLineEdit* text1 = Field("Text1");
    text1->blockSignals(true);
    text1->setText("10");
    text1->blockSignals(false);
    QCOMPARE(Caption("Label2"), QString());
    QTRY_COMPARE_WITH_TIMEOUT(Caption("Label2"), QStringLiteral("Class A"), 2000);
    QCOMPARE(Caption("Label6"), QStringLiteral("255.0.0.0"));
}

void Form1Test::editingFirstOctetClearsOpenFields() {
    QTest::keyClicks(Field("Text1"), "192");
    QTest::keyClicks(Field("Text2"), "168");
    QTest::keyClicks(Field("Text3"), "1");
    QTest::keyClick(Field("Text1"), Qt::Key_Backspace);
    QTest::keyClicks(Field("Text1"), "3");
    QCOMPARE(Field("Text2")->text(), QString());
    QCOMPARE(Field("Text3")->text(), QString());
}

void Form1Test::reportInputsAreTheTextsAsTyped() {
    QTest::keyClicks(Field("Text1"), "172");
    QTest::keyClicks(Field("Text2"), "016");
    QTest::keyClicks(Field("Text5"), "2.5");
    const maskcraft::ReportInputs in = form_->collectReportInputs();
    QCOMPARE(QString::fromStdString(in.Octet1 + "|" + in.Octet2 + "|" + in.Octet3 + "|" + in.Octet4 + "|" +
                                    in.SubnetCountText + "|" + in.ClassCaption + "|" + in.MaskCaption + "|" +
                                    in.IncrementCaption),
             QStringLiteral("172|016|0|0|2.5|Class B|255.255.192.0|64"));
    QCOMPARE(plan_.SubnetCount, 2.5);
}

void Form1Test::noticeKeys() {
    Error255* notice = Error255::showNotice();
    QPointer<Error255> guard(notice);
    QVERIFY(QTest::qWaitForWindowExposed(notice));
    QCOMPARE(Error255::showNotice(), notice);
    QTest::keyClick(notice, Qt::Key_Escape);  // no cancel button
    QVERIFY(notice->isVisible());
    QTest::keyClick(notice->findChild<QPushButton*>("Command1"), Qt::Key_Space);
    QTRY_VERIFY(guard.isNull());
}

QTEST_MAIN(Form1Test)
#include "form1_test.moc"
