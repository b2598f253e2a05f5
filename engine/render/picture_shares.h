#pragma once
// Which atlas blocks hold which pictures, so that labels showing the same picture (twelve
// monsters of one kind under one name, a chatter line said by several at once) draw from
// one block instead of a block each. A block is known by its page and corner; pictures are
// told apart by their size and a 64-bit hash of their pixels.

#include <cstdint>
#include <vector>

namespace eng {

class PictureShares {
public:
    struct Share {
        int page = 0, x = 0, y = 0, bw = 0, bh = 0;  ///< the block
        int w = 0, h = 0;                            ///< the picture in it
        uint64_t hash = 0;
        uint64_t epoch = 0;  ///< of the page when the picture was last written there
        int holders = 0;
    };

    PictureShares();
    static uint64_t hash(const uint8_t* rgba, int w, int h);

    /// The block holding this picture, or null.
    Share* find(uint64_t hash, int w, int h);
    /// The share of the block at (page, x, y), or null when nobody holds it.
    Share* at(int page, int x, int y);
    /// A block newly taken for a picture, with one holder.
    Share& add(const Share& share);
    /// One holder fewer; true when that was the last (the block may be given back).
    bool drop(Share& share);
    size_t size() const { return shares_.size(); }

private:
    std::vector<Share> shares_;
};

}  // namespace eng
