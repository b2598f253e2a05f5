#pragma once
// What a picture is drawn from, written out as a list of numbers: the UI's triangles and the
// versions of the images they sample, a 3D view's camera, lights and draws. Two frames with
// equal prints draw the same picture, so a frame loop that keeps the print of the frame on
// the window can leave a frame that would look the same undrawn.

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace eng {

class PicturePrint {
public:
    void clear() { words_.clear(); }
    bool empty() const { return words_.empty(); }
    size_t size() const { return words_.size(); }
    bool operator==(const PicturePrint& other) const { return words_ == other.words_; }

    /// Any whole number (and a flag) as one word.
    template <class T>
        requires std::is_integral_v<T>
    void add(T v) { words_.push_back(uint64_t(v)); }
    void add(const void* pointer) { words_.push_back(uint64_t(reinterpret_cast<uintptr_t>(pointer))); }
    void add(float v) { add_bits(&v, sizeof v); }
    /// The bytes of values with no padding in them (floats, vectors and matrices of floats,
    /// whole structs of those), eight to a word, the last word padded with zeros.
    void add_bits(const void* data, size_t bytes) {
        const size_t first = words_.size();
        words_.resize(first + (bytes + 7) / 8, 0);
        if (bytes) std::memcpy(words_.data() + first, data, bytes);
    }
    /// A count and that many values of a type without padding (the caller makes sure).
    template <class T>
        requires std::is_trivially_copyable_v<T>
    void add_values(const T* values, size_t count) {
        add(uint64_t(count));
        add_bits(values, sizeof(T) * count);
    }

private:
    std::vector<uint64_t> words_;
};

}  // namespace eng
