// The planner as the probes open it: at 1000 by 700, BLOCK split into PREFIX.
#pragma once

#include <QComboBox>
#include <QLineEdit>

#include "planner/blockplan.h"

namespace maskcraft::bench {

// Returns the block field, which some probes go on typing in.
inline QLineEdit* PlanByPrefix(BlockPlan& plan, const QString& block, const QString& prefix) {
    plan.resize(1000, 700);
    plan.findChild<QComboBox*>(QStringLiteral("planBy"))->setCurrentIndex(int(BlockPlan::PlanBy::Prefix));
    plan.findChild<QLineEdit*>(QStringLiteral("sizeEdit"))->setText(prefix);
    auto* blockEdit = plan.findChild<QLineEdit*>(QStringLiteral("blockEdit"));
    blockEdit->setText(block);
    return blockEdit;
}

}  // namespace maskcraft::bench
