// The splash window: shown for a second, then it opens the main frame and
// unloads itself.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "maskcraft/plan.h"

class QLabel;
class QTimer;

namespace maskcraft {

class MDIForm1;
class TwipsLayout;

class frm_Startup : public QWidget {
    Q_OBJECT

public:
    explicit frm_Startup(NetworkPlan& plan, QWidget* parent = nullptr);

    // Runs once the main frame has been shown: what the command line asked
    // for beyond the usual start (a plan file to open).
    void afterHandOver(std::function<void(MDIForm1&)> then) { afterHandOver_ = std::move(then); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    void Timer1_Timer();  // hand-over to the main frame

private:
    void loadFrame();
    QLabel* createLabel(const char* name, const QString& text, double points, bool bold, QRect twips,
                        bool sizedToText, bool wrap = false);

    NetworkPlan& plan_;
    TwipsLayout* const layout_;
    QTimer* const Timer1;  // one second, once
    QPointer<MDIForm1> frame_;
    std::function<void(MDIForm1&)> afterHandOver_;
};

}  // namespace maskcraft
