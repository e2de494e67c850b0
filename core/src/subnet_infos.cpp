#include <algorithm>
#include <stdexcept>

#include "maskcraft/plan_tree.h"

namespace maskcraft {

namespace {

// A run is split in two past this, and a lookup searches one run of at most
// this many entries after a binary search of the runs.
constexpr std::size_t kMostInRun = 128;

bool Before(const SubnetInfos::value_type& entry, const AnyBlock& block) { return BlockOrder()(entry.first, block); }

}  // namespace

SubnetInfos::const_iterator& SubnetInfos::const_iterator::operator++() {
    if (++at_ == (*runs_)[run_]->size()) {
        ++run_;
        at_ = 0;
    }
    return *this;
}

std::size_t SubnetInfos::RunFor(const AnyBlock& block) const {
    const auto run = std::partition_point(runs_.begin(), runs_.end(),
                                          [&block](const auto& r) { return Before(r->back(), block); });
    return static_cast<std::size_t>(run - runs_.begin());
}

SubnetInfos::const_iterator SubnetInfos::find(const AnyBlock& block) const {
    const std::size_t run = RunFor(block);
    if (run == runs_.size()) return end();
    const Run& entries = *runs_[run];
    const auto at = std::lower_bound(entries.begin(), entries.end(), block, Before);
    if (at == entries.end() || at->first != block) return end();
    return {&runs_, run, static_cast<std::size_t>(at - entries.begin())};
}

const SubnetInfo& SubnetInfos::at(const AnyBlock& block) const {
    const auto it = find(block);
    if (it == end()) throw std::out_of_range("no entry for the subnet");
    return it->second;
}

SubnetInfos SubnetInfos::Sorted(std::vector<value_type> entries) {
    SubnetInfos infos;
    infos.size_ = entries.size();
    for (std::size_t at = 0; at < entries.size(); at += kMostInRun / 2) {
        const auto first = entries.begin() + static_cast<std::ptrdiff_t>(at);
        const auto last = entries.begin() + static_cast<std::ptrdiff_t>(std::min(entries.size(), at + kMostInRun / 2));
        infos.runs_.push_back(std::make_shared<Run>(std::make_move_iterator(first), std::make_move_iterator(last)));
    }
    return infos;
}

SubnetInfos::Run& SubnetInfos::Owned(std::size_t run) {
    // Only this copy holds a run of use count 1, so no other can be reading it.
    if (runs_[run].use_count() != 1) runs_[run] = std::make_shared<Run>(*runs_[run]);
    return *runs_[run];
}

SubnetInfo& SubnetInfos::operator[](const AnyBlock& block) {
    if (runs_.empty()) {
        runs_.push_back(std::make_shared<Run>(1, value_type{block, SubnetInfo{}}));
        size_ = 1;
        return runs_.back()->back().second;
    }
    std::size_t run = std::min(RunFor(block), runs_.size() - 1);
    {
        const Run& entries = *runs_[run];
        const auto at = std::lower_bound(entries.begin(), entries.end(), block, Before);
        if (at != entries.end() && at->first == block) return Owned(run)[static_cast<std::size_t>(at - entries.begin())].second;
    }
    if (runs_[run]->size() >= kMostInRun) {
        Run& full = Owned(run);
        auto upper = std::make_shared<Run>(std::make_move_iterator(full.begin() + kMostInRun / 2),
                                           std::make_move_iterator(full.end()));
        full.erase(full.begin() + kMostInRun / 2, full.end());
        runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(run) + 1, std::move(upper));
        if (Before(full.back(), block)) ++run;
    }
    Run& entries = Owned(run);
    const auto at = std::lower_bound(entries.begin(), entries.end(), block, Before);
    ++size_;
    return entries.insert(at, value_type{block, SubnetInfo{}})->second;
}

bool SubnetInfos::emplace(const AnyBlock& block, SubnetInfo info) {
    if (contains(block)) return false;
    (*this)[block] = std::move(info);
    return true;
}

std::size_t SubnetInfos::erase(const AnyBlock& block) {
    const auto it = find(block);
    if (it == end()) return 0;
    Run& entries = Owned(it.run_);
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(it.at_));
    if (entries.empty()) runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(it.run_));
    --size_;
    return 1;
}

bool operator==(const SubnetInfos& a, const SubnetInfos& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace maskcraft
