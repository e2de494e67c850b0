// The network details window: four octet fields and the subnet count in,
// class, mask and increment out. It only wires its widgets to the core; the
// checks, field rules and refresh cycle all live there.
#pragma once

#include <QWidget>

#include "maskcraft/classify.h"
#include "maskcraft/fields.h"
#include "maskcraft/plan.h"
#include "maskcraft/report.h"
#include "classful/twips.h"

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
    ReportInputs collectReportInputs() const;

private slots:
    void Timer1_Timer();  // refresh tick

private:
    QLineEdit* createField(const char* name, int left, int top, int width, const QString& accessibleName,
                           const QString& description);
    QLabel* createLabel(const char* name, const QString& caption, QRect twips);
    OutputLabel* createOutput(const char* name, QRect twips, const QString& accessibleName, const QString& description);
    // A field's text changed: the core's checks and rules, then refresh.
    void fieldChanged(std::size_t field);
    QLineEdit* fieldEdit(std::size_t field) const;  // Text1 to Text5
    void applyFieldRules();
    void applyLock(QLineEdit* field, const FieldRule& rule);
    void refresh();
    void setCaption(OutputLabel* label, const std::string& text);

    NetworkPlan& plan_;
    TwipsLayout* const layout_;
    QLineEdit* const Text1;  // first octet
    QLineEdit* const Text2;  // second octet
    QLineEdit* const Text3;  // third octet
    QLineEdit* const Text4;  // fourth octet
    QLineEdit* const Text5;  // number of subnets
    QLabel* const Label1;  // "Network Address:"
    OutputLabel* const Label2;  // address class
    QLabel* const Label3;  // "Address Class:"
    QLabel* const Label4;  // "Number of Subnets"
    QLabel* const Label5;  // "Subnet Mask"
    OutputLabel* const Label6;  // subnet mask
    QLabel* const Label7;  // "Increment"
    OutputLabel* const Label8;  // increment
    QTimer* const Timer1;  // 250 ms refresh
    DetailsFields fields_ = StartFields();  // what the five fields hold, as the core keeps them
};

}  // namespace maskcraft
