#pragma once
// Reading JSON texts of one kind again and again without building values: a reader that
// keeps its buffers from text to text, and views into the text it read last. It takes the
// texts `json::parse` takes and reads them as it does (every number a real, the last of a
// repeated member). The few that only the slower reader behind `json::parse` can read (a
// whole number past 64 bits, or a text past the fast reader's size) it leaves to the caller.

#include <cstddef>
#include <memory>
#include <string_view>

namespace eng::json {

/// The fast reader needs about 14 bytes of buffers per byte of text while it reads; past this
/// size the event reader, which needs little beyond the values it builds, reads instead.
constexpr size_t FAST_READER_UP_TO = size_t(8) << 20;
/// Each thread keeps its fast reader's buffers for texts up to this size (a save, a data
/// table), and gives them back after a larger one.
constexpr size_t KEEP_READER_BUFFERS_UP_TO = size_t(256) << 10;
/// `json::parse`'s own fast reader keeps them only for short texts (a message, a small save):
/// data tables and scene files are read once a load, and buffers sized to the longest of them
/// (about 2 MB for a 145 KB table) would stay resident for the rest of the run.
constexpr size_t PARSE_KEEPS_BUFFERS_UP_TO = size_t(32) << 10;

struct ViewMaker;

/// A value in the text a KeptReader read last; valid until that reader reads again.
class View {
public:
    enum class Kind { Missing, Null, Bool, Number, Text, Array, Object };

    View() = default;
    Kind kind() const { return kind_; }
    bool is(Kind k) const { return kind_ == k; }
    /// Truth as the parsed value's `Var::truthy` gives it; false when missing.
    bool truthy() const;
    bool boolean() const;
    /// A number as `json::parse` reads it (a real); 0 for anything else.
    double number() const;
    /// A text's characters; empty for anything else.
    std::string_view text() const;
    /// An object's member of that name, the last one where a name repeats; missing when
    /// there is none or this is no object.
    View member(std::string_view key) const;

    class Elements;
    /// An array's elements in order; none for anything else.
    Elements elements() const;

private:
    friend struct ViewMaker;
    alignas(void*) unsigned char element_[2 * sizeof(void*)]{};
    Kind kind_ = Kind::Missing;
};

/// The elements of an array, for a range-for.
class View::Elements {
public:
    class iterator {
    public:
        View operator*() const;
        iterator& operator++();
        bool operator!=(const iterator& other) const;

    private:
        friend struct ViewMaker;
        alignas(void*) unsigned char at_[2 * sizeof(void*)]{};
    };
    iterator begin() const { return first_; }
    iterator end() const { return last_; }

private:
    friend struct ViewMaker;
    iterator first_, last_;
};

class KeptReader {
public:
    enum class Outcome {
        Read,        ///< `root()` is the text's value
        NotJson,     ///< `json::parse` refuses it too
        NeedsParse,  ///< only `json::parse` can tell: a number the fast reader cannot hold, or a very long text
    };

    KeptReader();
    ~KeptReader();
    KeptReader(const KeptReader&) = delete;
    KeptReader& operator=(const KeptReader&) = delete;

    /// Reads a whole text; the views of the text read before are gone.
    Outcome read(std::string_view text);
    /// The last text's value; missing unless the last read was `Read`.
    View root() const { return root_; }

private:
    struct Buffers;
    std::unique_ptr<Buffers> buffers_;
    View root_;
};

}  // namespace eng::json
