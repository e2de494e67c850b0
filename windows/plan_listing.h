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

    bool empty() const noexcept { return std::holds_alternative<std::monostate>(plan_); }
    bool ipv6() const noexcept { return std::holds_alternative<Ipv6Split>(plan_); }
    bool vlsm() const noexcept { return std::holds_alternative<VlsmPlan>(plan_); }

    // Subnets, then (VLSM) the unused blocks after them.
    UInt128 rowCount() const noexcept;
    bool isUnused(const UInt128& row) const noexcept;
    QString cell(const UInt128& row, int column) const;
    static QString columnTitle(int column);

    // The figures above the table.
    struct Figures {
        QString NewPrefix, Mask, Available, UsableHosts, AddressesUsed, AddressesUnused;
    };
    Figures summary() const;

    // The plan as text: a heading, column titles, one line a row and, for
    // VLSM, the unused blocks under their own title. Line i of lineCount().
    UInt128 lineCount() const noexcept;
    std::string line(const UInt128& i) const;

    // RFC 4180 with a header row; row i of csvRowCount(), CR LF included.
    UInt128 csvRowCount() const noexcept { return rowCount() + 1; }
    std::string csvRow(const UInt128& i) const;

private:
    struct Cells;
    AnyBlock blockOf(const UInt128& row) const noexcept;
    std::string numberText(const UInt128& row) const;
    const std::string* nameOf(const UInt128& row) const noexcept;
    std::string textRow(const UInt128& row) const;

    std::variant<std::monostate, Ipv4Split, Ipv6Split, VlsmPlan> plan_;
    std::vector<Ipv4Block> unused_;  // at most one block per address bit
    std::size_t numberWidth_ = 1, nameWidth_ = 4;
};

}  // namespace maskcraft
