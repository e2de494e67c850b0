// The planner's table: each row is computed from the plan when the view asks
// for it, so a plan of billions of subnets costs what a plan of four does.
// Qt counts rows in an int; a longer plan shows its first INT_MAX rows and
// MoreRows() says how many are left out.
#pragma once

#include <QAbstractTableModel>
#include <memory>

#include "plan_listing.h"

namespace maskcraft {

class SubnetTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetListing(std::shared_ptr<const PlanListing> listing);
    const PlanListing& Listing() const { return *listing_; }
    // A stale plan stays on show, greyed, while the inputs cannot be planned.
    void SetStale(bool stale);
    bool Stale() const { return stale_; }
    UInt128 MoreRows() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<const PlanListing> listing_ = std::make_shared<PlanListing>();
    bool stale_ = false;
};

}  // namespace maskcraft
