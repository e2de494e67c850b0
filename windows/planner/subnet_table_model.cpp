#include "planner/subnet_table_model.h"

#include <QBrush>
#include <QFont>
#include <QPalette>
#include <algorithm>

#include "maskcraft/text.h"

namespace maskcraft {

namespace {

// A VLSM plan's rows looked at for its widest cells; past them a cell may
// be elided, and its tooltip holds it whole.
constexpr std::uint64_t kLookedAtRows = 16384;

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
    return std::visit([this](const auto& whole) { return Widest(*listing_, whole); }, listing_->Whole());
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
    return parent.isValid() ? 0 : PlanListing::ColumnCount;
}

bool SubnetTableModel::unused(const UInt128& row) const {
    return row < listing_->RowCount() && listing_->RowAt(row).Kind == PlanListing::RowKind::Unused;
}

QVariant SubnetTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const UInt128 row = planRow(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return QString::fromStdString(listing_->Cell(row, static_cast<PlanListing::Column>(index.column())));
    case Qt::ToolTipRole:
        // A name may be longer than its column can show.
        if (index.column() == PlanListing::NameColumn) {
            const QString name = QString::fromStdString(listing_->Cell(row, PlanListing::NameColumn));
            if (!name.isEmpty()) return name;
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
    return QString::fromLatin1(PlanListing::ColumnTitle(static_cast<PlanListing::Column>(section)));
}

}  // namespace maskcraft
