// The network details window: four octet fields and the subnet count in,
// class, mask and increment out. It only wires its widgets to the core; the
// checks, field rules and refresh cycle all live there.
#pragma once

#include <QWidget>

#include "maskcraft/classify.h"
#include "maskcraft/plan.h"
#include "maskcraft/report.h"
#include "twips.h"

class QLabel;
class QLineEdit;
class QTimer;

namespace maskcraft {

class OutputLabel;

class Form1 : public QWidget {
    Q_OBJECT

public:
    explicit Form1(NetworkPlan& plan, QWidget* parent = nullptr);

    // The texts a report is composed from, exactly as they stand.
    ReportInputs CollectReportInputs() const;

private slots:
    void Text1_Change();
    void Text5_Change();
    void Timer1_Timer();

private:
    QLineEdit* CreateField(const char* name, int left, int top, int width, const QString& accessibleName,
                           const QString& description);
    QLabel* CreateLabel(const char* name, const QString& caption, QRect twips);
    OutputLabel* CreateOutput(const char* name, QRect twips, const QString& accessibleName, const QString& description);
    void OctetCheck(QLineEdit* field);
    void ApplyFieldRules();
    void ApplyLock(QLineEdit* field, const FieldRule& rule);
    void Refresh();
    void SetCaption(OutputLabel* label, const std::string& text);

    NetworkPlan& plan_;
    TwipsLayout* const layout_;
    QLineEdit* const Text1;
    QLineEdit* const Text2;
    QLineEdit* const Text3;
    QLineEdit* const Text4;
    QLineEdit* const Text5;
    QLabel* const Label1;
    OutputLabel* const Label2;
    QLabel* const Label3;
    QLabel* const Label4;
    QLabel* const Label5;
    OutputLabel* const Label6;
    QLabel* const Label7;
    OutputLabel* const Label8;
    QTimer* const Timer1;
};

}  // namespace maskcraft
