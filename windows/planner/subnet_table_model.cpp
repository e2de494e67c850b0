#include "planner/subnet_table_model.h"

#include <QBrush>
#include <QFont>
#include <QPalette>
#include <algorithm>
#include <array>

#include "maskcraft/reverse_zone.h"
#include "maskcraft/text.h"

namespace maskcraft {

namespace {

// A VLSM plan's rows looked at for its widest cells; past them a cell may
// be elided, and its tooltip holds it whole.
constexpr std::uint64_t kLookedAtRows = 16384;

QString ZonesText(const AnyBlock& block) { return QString::fromStdString(ReverseZoneCell(block, ListingFormat::Text)); }

template <class Block>
QVector<ColumnFit::Widest> Widest(const PlanListing& listing, const Block& whole) {
    using Address = decltype(whole.Network);
    constexpr bool v4 = std::is_same_v<Address, Ipv4Address>;
    QVector<ColumnFit::Widest> columns(PlanListing::ColumnCount);
    // The prefixes of the rows, and the longest name.
    int longest = Address::kBits, shortest = whole.Prefix;
    std::string_view name;
    if (listing.Vlsm()) {
        const UInt128 rows = listing.RowCount();
        if (rows <= UInt128{kLookedAtRows}) {
            longest = whole.Prefix;
            shortest = Address::kBits;
        }
        std::size_t nameWidth = 0;
        for (UInt128 i; i < rows && i < UInt128{kLookedAtRows}; i += UInt128{1}) {
            const PlanListing::Row row = listing.RowAt(i);
            const int prefix = std::get<Block>(row.Block).Prefix;
            if (rows <= UInt128{kLookedAtRows}) {
                longest = std::max(longest, prefix);
                shortest = std::min(shortest, prefix);
            }
            if (row.Name && DisplayWidth(*row.Name) > nameWidth) {
                name = *row.Name;
                nameWidth = DisplayWidth(name);
            }
        }
    } else {
        longest = shortest = v4 ? listing.Ipv4SplitPlan()->NewPrefix() : listing.Ipv6SplitPlan()->NewPrefix();
    }
    const auto text = [](const auto& value) { return QString::fromStdString(value.ToString()); };
    // Every bit of the block set gives the most digits an address can have
    // in it; with zeros past `longest`, the widest network.
    const Block widest = Block::Containing(whole.Last(), longest);
    const QString last = text(whole.Last());
    columns[PlanListing::NumberColumn] = {{QString::fromStdString(Decimal(listing.SubnetCount()))}, true};
    if (listing.RowCount() > listing.FirstUnusedRow()) columns[PlanListing::NumberColumn].texts << QStringLiteral("unused");
    if (listing.Vlsm() && listing.HasTaken()) columns[PlanListing::NumberColumn].texts << QStringLiteral("taken");
    columns[PlanListing::NameColumn] = {{QString::fromUtf8(name.data(), qsizetype(name.size()))}};
    columns[PlanListing::NetworkColumn] = {{text(widest)}, true, !v4};
    columns[PlanListing::LastHostColumn] = {{last}, true, !v4};
    if constexpr (v4) {
        columns[PlanListing::MaskColumn] = {{text(widest.Mask())}, true};
        columns[PlanListing::FirstHostColumn] = {{last}, true};
        columns[PlanListing::BroadcastColumn] = {{last, QStringLiteral("-")}, true};
        columns[PlanListing::UsableHostsColumn] = {
            {QString::number(UsableHosts(Block::Containing(whole.Network, shortest)))}, true};
    } else {
        columns[PlanListing::FirstHostColumn] = {{text(widest.Network)}, true, true};
        columns[PlanListing::UsableHostsColumn] = {{QString::fromStdString(PowerOfTwoDecimal(Address::kBits - shortest))},
                                                   true};
    }
    if (listing.HasTaken())
        for (const SubnetStatus status : kSubnetStatuses) {
            const std::string_view word = StatusWord(status);
            columns[PlanListing::StatusColumn].texts << QString::fromLatin1(word.data(), qsizetype(word.size()));
        }
    return columns;
}

}  // namespace

void SubnetTableModel::setListing(std::shared_ptr<const PlanListing> listing) {
    beginResetModel();
    listing_ = std::move(listing);
    stale_ = false;
    const UInt128 rows = listing_->RowCount();
    if (first_ >= rows) first_ = rows == UInt128{} ? UInt128{} : rows - UInt128{1};
    endResetModel();
}

void SubnetTableModel::setStale(bool stale) {
    if (stale == stale_) return;
    stale_ = stale;
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QVector<ColumnFit::Widest> SubnetTableModel::widestCells() const {
    if (listing_->Empty()) return {};
    QVector<ColumnFit::Widest> columns =
        std::visit([this](const auto& whole) { return Widest(*listing_, whole); }, listing_->Whole());
    if (!node_) return columns;
    // What the subnets carry, each measured: a node holds at most a few
    // million, and one only when by hand.
    struct Measured {
        std::string text;
        std::size_t width = 0;
        void see(const std::string& seen) {
            if (const std::size_t w = DisplayWidth(seen); w > width) {
                text = seen;
                width = w;
            }
        }
        QStringList texts() const { return width > 0 ? QStringList{QString::fromStdString(text)} : QStringList{}; }
    } names, notes, plans;
    for (const QString& name : columns[PlanListing::NameColumn].texts) names.see(name.toStdString());
    // A plan's way is a few words and a number: the widest is among the
    // largest number of each way, so only those are written out.
    std::array<const PlanNode*, 4> largest{};
    const auto number = [](const PlanNode& plan) {
        if (plan.ByHand()) return UInt128{plan.Hand().size()};
        const PlanInputs& inputs = plan.Inputs();
        return inputs.By == PlanBy::Count    ? inputs.Count
               : inputs.By == PlanBy::Prefix ? UInt128{static_cast<std::uint64_t>(inputs.Prefix)}
                                             : UInt128{inputs.Requests.size()};
    };
    for (const auto& [block, info] : node_->Subnets()) {
        names.see(info.Name);
        notes.see(info.Note);
        if (!info.Child) continue;
        const PlanNode*& most = largest[info.Child->ByHand() ? 3 : static_cast<std::size_t>(info.Child->Inputs().By)];
        if (!most || number(*most) < number(*info.Child)) most = info.Child.get();
    }
    for (const PlanNode* plan : largest)
        if (plan) plans.see(PlanWay(*plan));
    columns.resize(NodeColumnCount);
    columns[PlanListing::NameColumn].texts = names.texts();
    columns[NoteColumn].texts = notes.texts();
    columns[VlanColumn] = {{QString::number(kMostVlan)}, true};
    columns[PlanColumn] = {plans.texts(), true};
    columns[KeepColumn] = {{}, true};
    // The longest zone of the block's last address, at the most zones a cell lists.
    columns.resize(AllColumnCount);
    const AnyBlock last = std::visit(
        [](const auto& whole) -> AnyBlock {
            using Block = std::decay_t<decltype(whole)>;
            return Block::Containing(whole.Last(), whole.Network.kBits);
        },
        listing_->Whole());
    // As wide as the most zones a cell lists whole, the widest there are.
    const QStringList widest(static_cast<int>(kReverseZonesListed), ZonesText(last));
    columns[ReverseColumn] = {{widest.join(QLatin1Char(' '))}};
    return columns;
}

void SubnetTableModel::setNode(std::shared_ptr<const PlanNode> node) {
    beginResetModel();
    node_ = std::move(node);
    endResetModel();
}

std::optional<AnyBlock> SubnetTableModel::subnetAt(int row) const {
    if (row < 0 || row >= rowCount()) return std::nullopt;
    const PlanListing::Row r = listing_->RowAt(planRow(row));
    if (r.Kind != PlanListing::RowKind::Subnet) return std::nullopt;
    return r.Block;
}

const SubnetInfo* SubnetTableModel::infoAt(int row) const {
    const auto subnet = node_ ? subnetAt(row) : std::nullopt;
    return subnet ? node_->Info(*subnet) : nullptr;
}

std::optional<bool> SubnetTableModel::keptAt(int row) const {
    if (!node_ || node_->ByHand() || node_->Inputs().By != PlanBy::Hosts || !subnetAt(row)) return std::nullopt;
    const std::uint32_t request = listing_->RowAt(planRow(row)).Request;
    const std::vector<HostRequest>& requests = node_->Inputs().Requests;
    if (request >= requests.size()) return std::nullopt;
    return requests[request].At.has_value();
}

bool SubnetTableModel::holdsPlan(int row) const {
    const SubnetInfo* info = infoAt(row);
    return info && info->Child;
}

QString SubnetTableModel::nodeCell(int row, int column) const {
    if (column == PlanListing::NameColumn) {
        const std::string* name = node_->NameOf(listing_->RowAt(planRow(row)));
        return name ? QString::fromStdString(*name) : QString();
    }
    const SubnetInfo* info = infoAt(row);
    if (!info) return {};
    switch (column) {
    case NoteColumn: return QString::fromStdString(info->Note);
    case VlanColumn: return info->Vlan != 0 ? QString::number(info->Vlan) : QString();
    case PlanColumn: return info->Child ? QString::fromStdString(PlanWay(*info->Child)) : QString();
    default: return {};
    }
}

void SubnetTableModel::setWindow(const UInt128& first, int rows) {
    const UInt128 all = listing_->RowCount();
    const UInt128 clamped = all == UInt128{} ? UInt128{} : std::min(first, all - UInt128{1});
    if (clamped == first_ && rows == window_) return;
    const int before = rowCount();
    first_ = clamped;
    window_ = rows;
    if (rowCount() != before) {
        beginResetModel();
        endResetModel();
    } else if (before > 0) {
        emit dataChanged(index(0, 0), index(before - 1, columnCount() - 1));
    }
}

int SubnetTableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    const UInt128 all = listing_->RowCount();
    if (first_ >= all) return 0;
    const UInt128 left = all - first_;
    return left < UInt128{static_cast<std::uint64_t>(window_)} ? static_cast<int>(left.Low()) : window_;
}

int SubnetTableModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return node_ ? int(AllColumnCount) : int(PlanListing::ColumnCount);
}

QString SubnetTableModel::reverseCell(int row) const {
    const auto subnet = subnetAt(row);
    return subnet ? ZonesText(*subnet) : QString();
}

bool SubnetTableModel::unused(const UInt128& row) const {
    return row < listing_->RowCount() && listing_->RowAt(row).Kind == PlanListing::RowKind::Unused;
}

QVariant SubnetTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const UInt128 row = planRow(index.row());
    const bool nodeCell = node_ && (index.column() == PlanListing::NameColumn || index.column() >= NoteColumn);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case Qt::EditRole:
        if (index.column() == ReverseColumn) return reverseCell(index.row());
        if (nodeCell) return this->nodeCell(index.row(), index.column());
        return QString::fromStdString(listing_->Cell(row, static_cast<PlanListing::Column>(index.column())));
    case Qt::CheckStateRole:
        if (node_ && index.column() == KeepColumn)
            if (const auto kept = keptAt(index.row())) return *kept ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ToolTipRole:
        // A name or a note may be longer than its column can show.
        if (index.column() == PlanListing::NameColumn || index.column() == NoteColumn || index.column() == ReverseColumn) {
            const QString text = data(index, Qt::DisplayRole).toString();
            if (!text.isEmpty()) return text;
        }
        return {};
    case Qt::ForegroundRole:
        if (stale_ || unused(row)) return QPalette().brush(QPalette::Disabled, QPalette::Text);
        return {};
    case Qt::FontRole:
        if (unused(row)) {
            QFont font;
            font.setItalic(true);
            return font;
        }
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == PlanListing::NumberColumn || index.column() == PlanListing::UsableHostsColumn)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default: return {};
    }
}

QVariant SubnetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)) return {};
    switch (section) {
    case NoteColumn: return tr("Note");
    case VlanColumn: return tr("VLAN");
    case PlanColumn: return tr("Plan");
    case KeepColumn: return tr("Keep");
    case ReverseColumn: return tr("Reverse zone");
    default: return QString::fromLatin1(PlanListing::ColumnTitle(static_cast<PlanListing::Column>(section)));
    }
}

namespace {

std::optional<SubnetTableModel::Field> FieldOf(int column) {
    switch (column) {
    case PlanListing::NameColumn: return SubnetTableModel::Field::Name;
    case SubnetTableModel::NoteColumn: return SubnetTableModel::Field::Note;
    case SubnetTableModel::VlanColumn: return SubnetTableModel::Field::Vlan;
    default: return std::nullopt;
    }
}

}  // namespace

Qt::ItemFlags SubnetTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // A stale plan is not the one the tree holds: an edit could land on another subnet.
    if (!index.isValid() || !node_ || stale_) return flags;
    if (index.column() == KeepColumn) {
        if (keptAt(index.row())) flags |= Qt::ItemIsUserCheckable;
    } else if (FieldOf(index.column()) && subnetAt(index.row())) {
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}

bool SubnetTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role == Qt::CheckStateRole && (flags(index) & Qt::ItemIsUserCheckable)) {
        const bool keep = value.value<Qt::CheckState>() == Qt::Checked;
        emit subnetEdited(*subnetAt(index.row()), Field::Keep, keep ? QStringLiteral("1") : QString());
        return true;
    }
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    emit subnetEdited(*subnetAt(index.row()), *FieldOf(index.column()), value.toString());
    return true;
}

}  // namespace maskcraft
