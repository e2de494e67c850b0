// The planner's table: each row is computed from the plan when the view asks
// for it. Qt's views keep a record for every row they are given, so the model
// gives them only a window of rows, from first(), and the planner scrolls the
// window itself: a plan of billions of subnets then costs what a plan of four
// does. The scroll range is an int; a plan longer than INT_MAX rows scrolls
// through its first INT_MAX and moreRows() says how many are left out.
#pragma once

#include <QAbstractTableModel>
#include <memory>

#include "maskcraft/listing.h"

namespace maskcraft {

class SubnetTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    void setListing(std::shared_ptr<const PlanListing> listing);
    const PlanListing& listing() const { return *listing_; }
    std::shared_ptr<const PlanListing> sharedListing() const { return listing_; }
    // A stale plan stays on show, greyed, while the inputs cannot be planned.
    void setStale(bool stale);
    bool stale() const { return stale_; }
    UInt128 moreRows() const;
    // Rows the window can be scrolled over: the plan's, at most INT_MAX.
    int scrollableRows() const;
    // Shows `rows` rows from row `first` of the plan.
    void setWindow(int first, int rows);
    int first() const { return first_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    bool unused(const UInt128& row) const;
    std::shared_ptr<const PlanListing> listing_ = std::make_shared<PlanListing>();
    bool stale_ = false;
    int first_ = 0, window_ = 0;
};

}  // namespace maskcraft
