#include "classful/form1.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "maskcraft/classify.h"
#include "maskcraft/fields.h"
#include "maskcraft/numeric.h"
#include "maskcraft/refresh.h"
#include "classful/notices.h"
#include "common/output_label.h"
#include "platform/help.h"
#include "common/system_colours.h"
#include "common/text_conversion.h"
#include "classful/twips.h"

namespace maskcraft {
namespace {

constexpr int kRefreshMs = 250;

}  // namespace

Form1::Form1(NetworkPlan& plan, QWidget* parent)
    : QWidget(parent),
      plan_(plan),
      layout_(new TwipsLayout(this)),
      Text1(createField("Text1", 1800, 120, 495, tr("First octet"), tr("First octet of the network address; it decides the address class"))),
      Text2(createField("Text2", 2400, 120, 495, tr("Second octet"), tr("Second octet of the network address; open for class B and C"))),
      Text3(createField("Text3", 3000, 120, 495, tr("Third octet"), tr("Third octet of the network address; open for class C"))),
      Text4(createField("Text4", 3600, 120, 495, tr("Fourth octet"), tr("Fourth octet of the network address; always 0"))),
      Text5(createField("Text5", 1800, 600, 495, tr("Number of subnets"), tr("Number of subnets wanted, at most 254"))),
      Label1(createLabel("Label1", tr("Network Address:"), {240, 120, 1335, 255})),
      Label2(createOutput("Label2", {1800, 1080, 2295, 255}, tr("Address class"), tr("Class of the network address"))),
      Label3(createLabel("Label3", tr("Address Class:"), {240, 1080, 1335, 255})),
      Label4(createLabel("Label4", tr("Number of Subnets"), {240, 600, 1575, 375})),
      Label5(createLabel("Label5", tr("Subnet Mask"), {240, 1440, 1335, 255})),
      Label6(createOutput("Label6", {1800, 1440, 2295, 255}, tr("Subnet mask"), tr("Subnet mask for the class and the number of subnets"))),
      Label7(createLabel("Label7", tr("Increment"), {240, 1800, 1455, 255})),
      Label8(createOutput("Label8", {1800, 1800, 615, 255}, tr("Increment"), tr("Distance between the starts of consecutive subnets"))),
      Timer1(new QTimer(this)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(tr("Network Details"));
    setProperty("helpTopic", QStringLiteral("network-details"));
    setBackgroundRole(PaletteRole(SystemColour::ButtonFace));
    setAutoFillBackground(true);

    layout_->apply();
    for (QLineEdit* octet : {Text1, Text2, Text3, Text4}) octet->setMaxLength(int(kOctetFieldLength));
    Label1->setBuddy(Text1);
    Label4->setBuddy(Text5);
    setTabOrder(Text1, Text2);
    setTabOrder(Text2, Text3);
    setTabOrder(Text3, Text4);
    setTabOrder(Text4, Text5);
    // The rules run only once the first octet changes; until then only the
    // fourth octet is locked.
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        applyLock(fieldEdit(i), fields_[i]);
        connect(fieldEdit(i), &QLineEdit::textChanged, this, [this, i] { fieldChanged(i); });
    }

    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kRefreshMs);
    connect(Timer1, &QTimer::timeout, this, &Form1::Timer1_Timer);
    Timer1->start();
    refresh();  // the plan matches the empty fields before the first tick
    Text1->setFocus();
}

ReportInputs Form1::collectReportInputs() const {
    return {ToStd(Text1->text()),  ToStd(Text2->text()),  ToStd(Text3->text()), ToStd(Text4->text()),
            ToStd(Text5->text()),  ToStd(Label2->text()), ToStd(Label6->text()), ToStd(Label8->text())};
}

void Form1::fieldChanged(std::size_t field) {
    QLineEdit* const edit = fieldEdit(field);
    const FieldNotice notice = ChangeField(fields_, field, ToStd(edit->text()));
    if (notice == FieldNotice::Octet) Error255::showNotice();
    if (notice == FieldNotice::SubnetCount) Error254::showNotice();
    // The limit re-enters this handler, where the core sees no change.
    if (notice != FieldNotice::None) edit->setText(FromStd(fields_[field].Text));
    if (field == 0) applyFieldRules();
    refresh();
}

void Form1::Timer1_Timer() { refresh(); }

QLineEdit* Form1::fieldEdit(std::size_t field) const {
    QLineEdit* const edits[] = {Text1, Text2, Text3, Text4, Text5};
    return edits[field];
}

// Texts first, then each field's lock, colour and tab stop; every edit of the
// first octet resets what was typed into the other fields.
void Form1::applyFieldRules() {
    for (std::size_t i = 1; i < kSubnetCountField; ++i) fieldEdit(i)->setText(FromStd(fields_[i].Text));
    for (std::size_t i = 1; i < kSubnetCountField; ++i) applyLock(fieldEdit(i), fields_[i]);
}

void Form1::applyLock(QLineEdit* field, const FieldRule& rule) {
    field->setReadOnly(rule.ReadOnly);
    QPalette palette = field->palette();
    const SystemColour colour =
        rule.Background == FieldColour::ButtonFace ? SystemColour::ButtonFace : SystemColour::WindowBackground;
    palette.setBrush(QPalette::Base, this->palette().brush(PaletteRole(colour)));
    field->setPalette(palette);
    field->setFocusPolicy(rule.TabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

void Form1::setCaption(OutputLabel* label, const std::string& text) {
    const QString caption = FromStd(text);
    if (label->text() == caption) return;  // an idle tick repaints nothing
    label->setValue(caption);
    layout_->fitWidth(label);
}

void Form1::refresh() {
    const Captions captions = RefreshPlan(ToStd(Text1->text()), ToStd(Text5->text()), plan_);
    setCaption(Label2, captions.AddressClass);
    setCaption(Label6, captions.SubnetMask);
    setCaption(Label8, captions.Increment);
}

QLineEdit* Form1::createField(const char* name, int left, int top, int width, const QString& accessibleName,
                              const QString& description) {
    auto* field = new QLineEdit(this);
    field->setObjectName(QString::fromLatin1(name));
    layout_->place(field, {left, top, width, 285});
    field->setAccessibleName(accessibleName);
    field->setAccessibleDescription(description);
    return field;
}

QLabel* Form1::createLabel(const char* name, const QString& caption, QRect twips) {
    auto* label = new QLabel(caption, this);
    label->setObjectName(QString::fromLatin1(name));
    layout_->place(label, twips);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

OutputLabel* Form1::createOutput(const char* name, QRect twips, const QString& accessibleName,
                                 const QString& description) {
    OutputLabel::installAccessibility();
    auto* label = new OutputLabel(this);
    label->setObjectName(QString::fromLatin1(name));
    layout_->place(label, twips);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setAccessibleName(accessibleName);
    label->setAccessibleDescription(description);
    return label;
}

}  // namespace maskcraft
