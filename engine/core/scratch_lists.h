#pragma once
// Lists a pass borrows for its own use and gives back when it ends, so a pass run every
// frame allocates nothing once the lists have grown to their size. Leases end in the reverse
// order they began (each is a local of its pass, never kept past it, and never the temporary
// of a range-for), so a pass nested in another — a walk in a walk, a container measuring its
// children's containers — gets a list of its own.

#include <cstddef>
#include <deque>
#include <vector>

namespace eng {

template <class T>
class ScratchLists {
public:
    class Lease {
    public:
        Lease(Lease&& other) noexcept : owner_(other.owner_), list_(other.list_) { other.owner_ = nullptr; }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Lease& operator=(Lease&&) = delete;
        ~Lease() {
            if (!owner_) return;
            list_->clear();
            --owner_->depth_;
        }
        std::vector<T>& operator*() const { return *list_; }
        std::vector<T>* operator->() const { return list_; }

    private:
        friend class ScratchLists;
        Lease(ScratchLists& owner, std::vector<T>& list) : owner_(&owner), list_(&list) {}
        ScratchLists* owner_;
        std::vector<T>* list_;
    };

    /// An empty list that stays this pass's until the lease ends.
    Lease lease() {
        if (depth_ == lists_.size()) lists_.emplace_back();  // a deque keeps the others in place
        std::vector<T>& list = lists_[depth_++];
        list.clear();
        return Lease(*this, list);
    }

    /// Makes the first `lists` lists now, each with room for `each` values, so a pass that
    /// runs seldom (a death in a fight) finds them grown. Only between passes.
    void reserve(std::size_t lists, std::size_t each) {
        while (lists_.size() < lists) lists_.emplace_back();
        for (std::size_t i = 0; i < lists; ++i) lists_[i].reserve(each);
    }

private:
    std::deque<std::vector<T>> lists_;
    std::size_t depth_ = 0;
};

}  // namespace eng
