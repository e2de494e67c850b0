// A classless plan as lines and cells, each computed from the core when asked
// for: the table, the text and CSV files and the printed pages all read the
// same rows, and none of them holds more than the plan's figures.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "maskcraft/split.h"
#include "maskcraft/vlsm.h"

namespace maskcraft {

class PlanListing {
public:
    enum Column { Number, Name, Network, Mask, FirstHost, LastHost, Broadcast, UsableHosts, ColumnCount };

    PlanListing() = default;
    explicit PlanListing(Ipv4Split plan);
    explicit PlanListing(Ipv6Split plan);
    explicit PlanListing(VlsmPlan plan);

    bool Empty() const noexcept { return std::holds_alternative<std::monostate>(plan_); }
    bool Ipv6() const noexcept { return std::holds_alternative<Ipv6Split>(plan_); }
    bool Vlsm() const noexcept { return std::holds_alternative<VlsmPlan>(plan_); }

    // Subnets, then (VLSM) the unused blocks after them.
    UInt128 RowCount() const noexcept;
    bool IsUnused(const UInt128& row) const noexcept;
    QString Cell(const UInt128& row, int column) const;
    static QString ColumnTitle(int column);

    // The figures above the table.
    struct Figures {
        QString NewPrefix, Mask, Available, UsableHosts, AddressesUsed, AddressesUnused;
    };
    Figures Summary() const;

    // The plan as text: a heading, column titles, one line a row and, for
    // VLSM, the unused blocks under their own title. Line i of LineCount().
    UInt128 LineCount() const noexcept;
    std::string Line(const UInt128& i) const;

    // RFC 4180 with a header row; row i of CsvRowCount(), CR LF included.
    UInt128 CsvRowCount() const noexcept { return RowCount() + 1; }
    std::string CsvRow(const UInt128& i) const;

private:
    struct Cells;
    AnyBlock BlockOf(const UInt128& row) const noexcept;
    std::string NumberText(const UInt128& row) const;
    const std::string* NameOf(const UInt128& row) const noexcept;
    std::string TextRow(const UInt128& row) const;

    std::variant<std::monostate, Ipv4Split, Ipv6Split, VlsmPlan> plan_;
    std::vector<Ipv4Block> unused_;  // at most one block per address bit
    std::size_t numberWidth_ = 1, nameWidth_ = 4;
};

}  // namespace maskcraft
