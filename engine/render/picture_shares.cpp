#include "engine/render/picture_shares.h"

#include <cstring>

namespace eng {

// Room for every label a busy view holds: labels change their text all fight long, and
// finding or adding a share then asks the heap for nothing.
PictureShares::PictureShares() { shares_.reserve(256); }

uint64_t PictureShares::hash(const uint8_t* rgba, int w, int h) {
    // Eight bytes at a time, each word mixed in with a multiply and its high half folded
    // down; the size goes in first so that equal bytes of another shape differ.
    uint64_t s = 0x9E3779B97F4A7C15ull ^ (uint64_t(uint32_t(w)) << 32 | uint32_t(h));
    auto mix = [&](uint64_t v) {
        s = (s ^ v) * 0xBF58476D1CE4E5B9ull;
        s ^= s >> 31;
    };
    const size_t n = size_t(w) * size_t(h) * 4;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t v;
        std::memcpy(&v, rgba + i, 8);
        mix(v);
    }
    uint64_t tail = 0;
    std::memcpy(&tail, rgba + i, n - i);
    mix(tail ^ (uint64_t(n - i) << 56));
    s = (s ^ (s >> 27)) * 0x94D049BB133111EBull;
    return s ^ (s >> 31);
}

PictureShares::Share* PictureShares::find(uint64_t hash, int w, int h) {
    for (Share& s : shares_)
        if (s.hash == hash && s.w == w && s.h == h) return &s;
    return nullptr;
}

PictureShares::Share* PictureShares::at(int page, int x, int y) {
    for (Share& s : shares_)
        if (s.page == page && s.x == x && s.y == y) return &s;
    return nullptr;
}

PictureShares::Share& PictureShares::add(const Share& share) {
    shares_.push_back(share);
    shares_.back().holders = 1;
    return shares_.back();
}

bool PictureShares::drop(Share& share) {
    if (--share.holders > 0) return false;
    share = shares_.back();
    shares_.pop_back();
    return true;
}

}  // namespace eng
