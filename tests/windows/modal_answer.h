// Answers the modal windows a test's action opens, as a user would.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

// Answers the next modal window, once `answer` takes it.
class ModalAnswer {
public:
    explicit ModalAnswer(std::function<bool(QWidget*)> answer) {
        QObject::connect(&timer_, &QTimer::timeout, [this, answer] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && answer(modal)) {
                ++answered;
                timer_.stop();
            }
        });
        timer_.start(20);
    }
    // Clicks `button` in a message box.
    static ModalAnswer Button(QMessageBox::StandardButton button) {
        return ModalAnswer([button](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box || !box->button(button)) return false;
            box->button(button)->click();
            return true;
        });
    }
    ModalAnswer(ModalAnswer&& other) = delete;
    int answered = 0;

private:
    QTimer timer_;
};
