#pragma once
// Room for the entries of node-based look-up tables (std::unordered_map and the like),
// handed out from blocks of many and kept for the owner's life. Caches that fill as things
// are first seen (the glyph of a character in a name or an announcement never shown before)
// then ask the heap once per block, not once per entry, and an entry given back is used for
// the next. Entries keep their address, as in a plain node-based table.
//
// Not shared between threads: each owner (one font library) keeps its own.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace eng {

class NodeBlocks {
public:
    static constexpr size_t PER_BLOCK = 128;

    /// `first_block` entries in the first block of each entry size, PER_BLOCK in each later one:
    /// an owner that knows how many entries it comes to in its first minutes takes them at once.
    explicit NodeBlocks(size_t first_block = PER_BLOCK) : first_block_(std::max<size_t>(first_block, 1)) {}
    NodeBlocks(const NodeBlocks&) = delete;
    NodeBlocks& operator=(const NodeBlocks&) = delete;

    void* take(size_t bytes) {
        Slot& slot = slot_for(bytes);
        if (!slot.free) grow(slot);
        Free* out = slot.free;
        slot.free = out->next;
        return out;
    }
    void give_back(void* p, size_t bytes) {
        Free*& free = slot_for(bytes).free;
        Free* f = static_cast<Free*>(p);
        f->next = free;
        free = f;
    }
    /// Blocks made so far (for tests).
    size_t blocks() const { return blocks_.size(); }

private:
    struct Free {
        Free* next;
    };
    struct Slot {
        size_t bytes;
        Free* free;
        bool grown = false;  ///< has its first block
    };
    static size_t rounded(size_t bytes) {
        constexpr size_t a = alignof(std::max_align_t);
        return (std::max(bytes, sizeof(Free)) + a - 1) / a * a;
    }
    Slot& slot_for(size_t bytes) {
        bytes = rounded(bytes);
        for (Slot& s : sizes_)
            if (s.bytes == bytes) return s;
        return sizes_.push_back({bytes, nullptr}), sizes_.back();
    }
    void grow(Slot& slot) {
        const size_t count = slot.grown ? PER_BLOCK : first_block_;
        slot.grown = true;
        blocks_.push_back(std::make_unique<std::byte[]>(slot.bytes * count));
        std::byte* block = blocks_.back().get();
        for (size_t i = count; i-- > 0;) {
            Free* f = reinterpret_cast<Free*>(block + i * slot.bytes);
            f->next = slot.free;
            slot.free = f;
        }
    }
    size_t first_block_;
    std::vector<Slot> sizes_;  ///< a table has one or two entry sizes (entries, a lone bucket)
    std::vector<std::unique_ptr<std::byte[]>> blocks_;
};

/// An allocator that takes single entries from `NodeBlocks` (arrays, such as a table's
/// buckets, from the heap).
template <class T>
struct BlockAllocator {
    using value_type = T;
    NodeBlocks* blocks;
    explicit BlockAllocator(NodeBlocks* b) : blocks(b) {}
    template <class U>
    BlockAllocator(const BlockAllocator<U>& o) : blocks(o.blocks) {}
    T* allocate(size_t n) {
        if (n == 1) return static_cast<T*>(blocks->take(sizeof(T)));
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, size_t n) {
        if (n == 1) blocks->give_back(p, sizeof(T));
        else std::allocator<T>().deallocate(p, n);
    }
    template <class U>
    bool operator==(const BlockAllocator<U>& o) const {
        return blocks == o.blocks;
    }
};

}  // namespace eng
