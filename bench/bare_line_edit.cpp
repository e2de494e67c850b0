// The floor for typing and for idling: a bare Qt window holding one focused
// line edit, its caret blinking, and a 250 ms timer that does nothing, as
// the real frame has one.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare line edit"));
    auto* field = new QLineEdit;
    (new QVBoxLayout(&window))->addWidget(field);
    window.resize(515, 281);
    window.show();
    window.activateWindow();  // as the real program's frame is, so the caret blinks
    field->setFocus();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [] {});
    tick.start(250);
    return QApplication::exec();
}
