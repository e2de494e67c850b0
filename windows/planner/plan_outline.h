// The outline of a tree of plans: each plan a row under the plan whose
// subnet it plans, in address order; a plan set aside shows greyed where its
// block was, with nothing under it. An edit shares every node it did not
// change, so bringing the outline up to date walks only the changed nodes
// and tells the view about ranges of rows, never the whole tree.
#pragma once

#include <QAbstractItemModel>
#include <memory>
#include <optional>

#include "maskcraft/plan_tree.h"

namespace maskcraft {

// A plan's way in a few words: "/16 subnets", "VLSM, 3 requests".
QString WayOf(const PlanNode& node);
// A subnet as the outline and the path name it: its name, then its block.
QString SubnetLabel(const PlanNode& parent, const AnyBlock& subnet);

class PlanOutline : public QAbstractItemModel {
    Q_OBJECT

public:
    explicit PlanOutline(QObject* parent = nullptr);
    ~PlanOutline() override;

    void setTree(const PlanTree& tree);
    // More than the top plan: a plan inside a subnet, or set aside.
    bool branches() const;
    // The row of the plan at `path`; invalid when it has none.
    QModelIndex indexOf(const NodePath& path) const;
    // The plan a row shows; nothing for one set aside.
    std::optional<NodePath> pathOf(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // Rows made under `parent`: the view opens them as it opens the rest.
    void rowsMade(const QModelIndex& parent, int first, int last);

private:
    struct Item;
    Item* itemOf(const QModelIndex& index) const;
    QModelIndex indexOfItem(const Item& item) const;
    // `item` and the rows under it brought to `node`, set aside or not.
    void sync(Item& item, const QModelIndex& index, const PlanNode* node, bool aside);
    std::unique_ptr<Item> made(Item* parent, const AnyBlock& subnet, bool aside, const PlanNode* node) const;

    PlanTree tree_;  // keeps every node the items point to
    std::unique_ptr<Item> top_;
};

}  // namespace maskcraft
