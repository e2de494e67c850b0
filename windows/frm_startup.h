// The splash window: shown for a second, then it opens the main frame and
// unloads itself.
#pragma once

#include <QPointer>
#include <QWidget>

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
};

}  // namespace maskcraft
