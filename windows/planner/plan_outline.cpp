#include "planner/plan_outline.h"

#include <algorithm>

#include "common/text_conversion.h"

namespace maskcraft {

QString WayOf(const PlanNode& node) {
    const PlanInputs& inputs = node.Inputs();
    if (node.ByHand()) return QObject::tr("by hand, %1 subnets").arg(node.Hand().size());
    switch (inputs.By) {
    case PlanBy::Count: return QObject::tr("%1 subnets").arg(FromStd(inputs.Count.ToDecimal()));
    case PlanBy::Prefix: return QObject::tr("/%1 subnets").arg(inputs.Prefix);
    case PlanBy::Hosts: return QObject::tr("VLSM, %1 requests").arg(inputs.Requests.size());
    }
    return {};
}

QString SubnetLabel(const PlanNode& parent, const AnyBlock& subnet) {
    QString name;
    if (const SubnetInfo* info = parent.Info(subnet); info && !info->Name.empty()) name = FromStd(info->Name);
    else if (parent.Listing())
        if (const auto row = parent.Listing()->SubnetRow(subnet))
            if (const std::string* named = parent.NameOf(parent.Listing()->RowAt(*row)); named && !named->empty())
                name = FromStd(*named);
    const QString block = FromStd(BlockText(subnet));
    return name.isEmpty() ? block : name + QLatin1Char(' ') + block;
}

namespace {

struct Wanted {
    AnyBlock Subnet;
    bool Aside = false;
    const PlanNode* Node = nullptr;
};

bool Before(const AnyBlock& a, const AnyBlock& b) { return BlockOrder()(a, b); }

// The rows under a plan in address order, a plan set aside where its block
// was; a block held again shows the plan it holds.
std::vector<Wanted> RowsUnder(const PlanNode& node) {
    std::vector<Wanted> rows;
    // Most plans hold none: their subnets are not walked.
    if (!node.HoldsPlans()) return rows;
    auto held = node.Subnets().begin(), aside = node.Detached().begin();
    const auto heldEnd = node.Subnets().end(), asideEnd = node.Detached().end();
    const auto skip = [](auto& at, const auto& end) {
        while (at != end && !at->second.Child) ++at;
    };
    for (skip(held, heldEnd), skip(aside, asideEnd); held != heldEnd || aside != asideEnd;
         skip(held, heldEnd), skip(aside, asideEnd)) {
        if (aside == asideEnd || (held != heldEnd && !Before(aside->first, held->first))) {
            // A block held again hides the plan set aside from it.
            if (aside != asideEnd && aside->first == held->first) ++aside;
            rows.push_back({held->first, false, held->second.Child.get()});
            ++held;
        } else {
            rows.push_back({aside->first, true, aside->second.Child.get()});
            ++aside;
        }
    }
    return rows;
}

}  // namespace

struct PlanOutline::Item {
    Item* Parent = nullptr;
    AnyBlock Subnet;  // in its parent's plan; unused at the top
    bool Aside = false;
    const PlanNode* Node = nullptr;
    std::vector<std::unique_ptr<Item>> Children;  // in address order

    int Row() const {
        if (!Parent) return 0;
        const auto& siblings = Parent->Children;
        const auto at = std::lower_bound(siblings.begin(), siblings.end(), Subnet,
                                         [](const std::unique_ptr<Item>& item, const AnyBlock& b) { return Before(item->Subnet, b); });
        return static_cast<int>(at - siblings.begin());
    }
};

PlanOutline::PlanOutline(QObject* parent) : QAbstractItemModel(parent) {}

PlanOutline::~PlanOutline() = default;

std::unique_ptr<PlanOutline::Item> PlanOutline::made(Item* parent, const AnyBlock& subnet, bool aside,
                                                     const PlanNode* node) const {
    auto item = std::make_unique<Item>();
    item->Parent = parent;
    item->Subnet = subnet;
    item->Aside = aside;
    item->Node = node;
    if (!aside)
        for (const Wanted& row : RowsUnder(*node))
            item->Children.push_back(made(item.get(), row.Subnet, row.Aside, row.Node));
    return item;
}

void PlanOutline::setTree(const PlanTree& tree) {
    const PlanTree was = tree_;  // its nodes live until the items leave them
    tree_ = tree;
    if (!top_) {
        beginInsertRows({}, 0, 0);
        top_ = made(nullptr, AnyBlock{}, false, &tree_.Root());
        endInsertRows();
        emit rowsMade({}, 0, 0);
        return;
    }
    const QModelIndex top = index(0, 0);
    const bool changed = top_->Node != &tree_.Root();
    sync(*top_, top, &tree_.Root(), false);
    if (changed) emit dataChanged(top, top);
}

void PlanOutline::sync(Item& item, const QModelIndex& index, const PlanNode* node, bool aside) {
    if (item.Node == node && item.Aside == aside) return;  // shared: nothing under it changed
    item.Node = node;
    item.Aside = aside;
    const std::vector<Wanted> wanted = aside ? std::vector<Wanted>() : RowsUnder(*node);
    auto& rows = item.Children;
    std::size_t at = 0, next = 0;
    while (at < rows.size() || next < wanted.size()) {
        const auto gone = [&](std::size_t i) { return i < rows.size() && (next == wanted.size() || Before(rows[i]->Subnet, wanted[next].Subnet)); };
        if (gone(at)) {
            std::size_t end = at;
            while (gone(end)) ++end;
            beginRemoveRows(index, static_cast<int>(at), static_cast<int>(end) - 1);
            rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(at), rows.begin() + static_cast<std::ptrdiff_t>(end));
            endRemoveRows();
            continue;
        }
        const auto come = [&](std::size_t j) { return j < wanted.size() && (at == rows.size() || Before(wanted[j].Subnet, rows[at]->Subnet)); };
        if (come(next)) {
            std::size_t end = next;
            while (come(end)) ++end;
            const int first = static_cast<int>(at);
            const int last = first + static_cast<int>(end - next) - 1;
            beginInsertRows(index, first, last);
            std::vector<std::unique_ptr<Item>> fresh;
            for (std::size_t j = next; j < end; ++j)
                fresh.push_back(made(&item, wanted[j].Subnet, wanted[j].Aside, wanted[j].Node));
            rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(fresh.begin()),
                        std::make_move_iterator(fresh.end()));
            endInsertRows();
            emit rowsMade(index, first, last);
            at += end - next;
            next = end;
            continue;
        }
        sync(*rows[at], this->index(static_cast<int>(at), 0, index), wanted[next].Node, wanted[next].Aside);
        ++at;
        ++next;
    }
    // The labels under a changed plan: its subnets' names and their plans' ways.
    if (!rows.empty()) emit dataChanged(this->index(0, 0, index), this->index(static_cast<int>(rows.size()) - 1, 0, index));
}

bool PlanOutline::branches() const { return top_ && !top_->Children.empty(); }

QModelIndex PlanOutline::indexOf(const NodePath& path) const {
    if (!top_) return {};
    const Item* item = top_.get();
    for (const AnyBlock& subnet : path) {
        const auto& rows = item->Children;
        const auto at = std::lower_bound(rows.begin(), rows.end(), subnet,
                                         [](const std::unique_ptr<Item>& row, const AnyBlock& b) { return Before(row->Subnet, b); });
        if (at == rows.end() || (*at)->Subnet != subnet || (*at)->Aside) return {};
        item = at->get();
    }
    return indexOfItem(*item);
}

std::optional<NodePath> PlanOutline::pathOf(const QModelIndex& index) const {
    const Item* item = itemOf(index);
    if (!item || item->Aside) return std::nullopt;
    NodePath path;
    for (; item->Parent; item = item->Parent) path.push_back(item->Subnet);
    std::reverse(path.begin(), path.end());
    return path;
}

PlanOutline::Item* PlanOutline::itemOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<Item*>(index.internalPointer()) : nullptr;
}

QModelIndex PlanOutline::indexOfItem(const Item& item) const {
    return createIndex(item.Row(), 0, const_cast<Item*>(&item));
}

QModelIndex PlanOutline::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    if (!parent.isValid()) return row == 0 && top_ ? createIndex(0, 0, top_.get()) : QModelIndex();
    const Item* item = itemOf(parent);
    if (static_cast<std::size_t>(row) >= item->Children.size()) return {};
    return createIndex(row, 0, item->Children[static_cast<std::size_t>(row)].get());
}

QModelIndex PlanOutline::parent(const QModelIndex& child) const {
    const Item* item = itemOf(child);
    return item && item->Parent ? indexOfItem(*item->Parent) : QModelIndex();
}

int PlanOutline::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return top_ ? 1 : 0;
    if (parent.column() != 0) return 0;
    return static_cast<int>(itemOf(parent)->Children.size());
}

int PlanOutline::columnCount(const QModelIndex&) const { return 1; }

QVariant PlanOutline::data(const QModelIndex& index, int role) const {
    const Item* item = itemOf(index);
    if (!item || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
    if (!item->Parent) {
        const PlanNode& top = *item->Node;
        return FromStd(top.Block() ? BlockText(*top.Block()) : top.Inputs().Block) + QStringLiteral(": ") + WayOf(top);
    }
    const PlanNode& holder = *item->Parent->Node;
    if (!item->Aside) return SubnetLabel(holder, item->Subnet) + QStringLiteral(": ") + WayOf(*item->Node);
    // Kept, shown, not opened until its block comes back.
    const auto info = holder.Detached().find(item->Subnet);
    const QString name = info == holder.Detached().end() || info->second.Name.empty()
                             ? QString()
                             : FromStd(info->second.Name) + QLatin1Char(' ');
    return tr("set aside: %1%2: %3").arg(name, FromStd(BlockText(item->Subnet)), WayOf(*item->Node));
}

Qt::ItemFlags PlanOutline::flags(const QModelIndex& index) const {
    const Item* item = itemOf(index);
    if (!item) return Qt::NoItemFlags;
    return item->Aside ? Qt::NoItemFlags : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace maskcraft
