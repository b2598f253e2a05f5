/*
 * Implements a dynamic value together with the shared list and the insertion-ordered dictionary it
 * can hold. Array and Dict are handles on reference-counted storage, so a change made through one
 * handle shows in its copies, while a duplicate gets storage of its own. Dictionary lookups scan
 * the entries while there are few of them and go through a hash index of positions beyond that;
 * inserts, erasures and bulk loads must keep the index in step with the entry vector. That index
 * rests on Var's equality and hash agreeing: values that compare equal have to hash alike. The
 * reader functions at the end turn a lookup's pointer, null when the key is absent, into a plain
 * value or the caller's fallback.
 */
#include "engine/core/var.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <unordered_set>
#include <vector>

namespace eng {

namespace {

// One long-lived null lets the one-argument `get` forward to the other overload with a reference
// that stays valid.
const Var& null_var() {
    static const Var v;
    return v;
}

// Parses the leading number of a text the way the game's text-to-number does:
// leading blanks skipped, trailing junk ignored, nothing readable gives 0.
double leading_number(const std::string& s) {
    const char* p = s.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    char* end = nullptr;
    double v = std::strtod(p, &end);
    // strtod leaves `end` at the start when it could read nothing. So "12abc" gives 12 and "abc"
    // gives 0.
    if (end == p) return 0.0;
    // strtod also accepts "inf" and "nan" and overflows to infinity on a text like "1e999"; these
    // all become 0 here, so callers get a finite number.
    return std::isfinite(v) ? v : 0.0;
}

// Converting a double outside the int64 range is undefined in C++, so NaN becomes 0 and values too
// large or too small saturate before the cast, which then just drops the fraction: -2.7 gives -2.
int64_t real_to_int(double d) {
    if (std::isnan(d)) return 0;
    // This bound is 2^63, one above INT64_MAX, which a double cannot hold exactly. The test must
    // be >= because 2^63 itself no longer fits.
    if (d >= 9.2233720368547758e18) return INT64_MAX;
    if (d <= -9.2233720368547758e18) return INT64_MIN;
    return int64_t(d);
}

}  // namespace

// The storage that Array handles share. It is defined here, after Var is complete, because the
// header only forward-declares it.
struct ArrayData {
    std::vector<Var> items;
};

/// Entry positions by key hash, open addressing: a slot holds position + 1, 0 is empty.
/// Built only for dictionaries past LINEAR_KEYS; the keys themselves stay in the entries.
/// A small dictionary pays one pointer for it.
class KeyIndex {
public:
    KeyIndex() = default;
    // Copies the slots themselves, not the pointer, so a duplicated dictionary can change its
    // index without touching the source's.
    KeyIndex(const KeyIndex& o) : slots_(o.slots_ ? std::make_unique<std::vector<uint32_t>>(*o.slots_) : nullptr) {}
    KeyIndex& operator=(const KeyIndex& o) {
        if (this != &o) slots_ = o.slots_ ? std::make_unique<std::vector<uint32_t>>(*o.slots_) : nullptr;
        return *this;
    }

    // Empty means no slot table exists. `find`, `find_text`, `add_last` and `place` dereference it
    // without a check, so callers test this first.
    bool empty() const { return !slots_; }
    void clear() { slots_.reset(); }

    /// The entry with this key, or npos.
    size_t find(const std::vector<Dict::Entry>& entries, const Var& key) const {
        const std::vector<uint32_t>& slots = *slots_;
        // The slot count is a power of two, so masking the hash equals taking it modulo the count,
        // and the probe wraps from the last slot to the first.
        const size_t mask = slots.size() - 1;
        for (size_t i = key.hash() & mask;; i = (i + 1) & mask) {
            const uint32_t s = slots[i];
            // An empty slot ends the probe chain. The loop relies on at least one being there,
            // which the growth rule in `add_last` and `rebuild` ensures. Single slots are never
            // blanked on removal, since that would cut chains short.
            if (s == 0) return npos;
            // Different keys can share a slot or a chain, so the key itself is compared, not just
            // its hash.
            if (entries[s - 1].first == key) return s - 1;
        }
    }
    /// The entry whose key is this text, or npos (a text hashes as its std::string would).
    size_t find_text(const std::vector<Dict::Entry>& entries, std::string_view key) const {
        const std::vector<uint32_t>& slots = *slots_;
        const size_t mask = slots.size() - 1;
        for (size_t i = std::hash<std::string_view>()(key) & mask;; i = (i + 1) & mask) {
            const uint32_t s = slots[i];
            if (s == 0) return npos;
            const Var& k = entries[s - 1].first;
            // The type test must come first: `text_ref` returns an empty string for a non-text,
            // which an empty search text would otherwise match.
            if (k.is_text() && k.text_ref() == key) return s - 1;
        }
    }
    /// Adds the newest entry (its key is not in the index yet).
    void add_last(const std::vector<Dict::Entry>& entries) {
        // Keeps the table at most half full. With 32 slots the 15th entry is still placed
        // directly, (15 + 1) * 2 = 32, while the 16th gives 34 and triggers a rebuild to 64. The
        // rebuild covers the new entry too, hence the early return.
        if ((entries.size() + 1) * 2 > slots_->size()) return rebuild(entries);
        // The entry is already appended, so the size equals its position + 1, which is the slot
        // encoding.
        place(entries.back().first.hash(), uint32_t(entries.size()));
    }
    void rebuild(const std::vector<Dict::Entry>& entries) {
        // Doubling from 16 keeps the count a power of two with at least two slots per entry plus
        // two spare: 9 entries need 20 and get 32.
        size_t want = 16;
        while (want < entries.size() * 2 + 2) want *= 2;
        if (!slots_) slots_ = std::make_unique<std::vector<uint32_t>>();
        slots_->assign(want, 0);
        // Placing in ascending order puts the earlier of two equal keys first in their chain, so
        // `find` returns the first one. `Dict::from_entries` depends on this while repeated keys
        // are still present.
        for (size_t i = 0; i < entries.size(); ++i) place(entries[i].first.hash(), uint32_t(i + 1));
    }

    static constexpr size_t npos = size_t(-1);

private:
    // Takes the first free slot from the hash's home position without looking for an equal key.
    // There must be a free slot, or the loop would not end.
    void place(size_t hash, uint32_t slot) {
        std::vector<uint32_t>& slots = *slots_;
        const size_t mask = slots.size() - 1;
        size_t i = hash & mask;
        while (slots[i] != 0) i = (i + 1) & mask;
        slots[i] = slot;
    }
    std::unique_ptr<std::vector<uint32_t>> slots_;
};

// The storage Dict handles share. Index slots refer to entries by position, so code that adds,
// removes or moves entries must follow up with `indexed_append` or `reindex`, or clear both;
// changing a value in place needs neither.
struct DictData {
    std::vector<Dict::Entry> entries;
    KeyIndex index;  // empty while there are LINEAR_KEYS keys or fewer

    size_t position(const Var& key) const {
        if (index.empty()) {
            for (size_t i = 0; i < entries.size(); ++i)
                if (entries[i].first == key) return i;
            return KeyIndex::npos;
        }
        return index.find(entries, key);
    }
    size_t position_text(std::string_view key) const {
        if (index.empty()) {
            for (size_t i = 0; i < entries.size(); ++i)
                if (entries[i].first.is_text() && entries[i].first.text_ref() == key) return i;
            return KeyIndex::npos;
        }
        return index.find_text(entries, key);
    }
    /// After an entry was added at the end.
    void indexed_append() {
        // An existing index takes just the new entry. The ninth key is the one that first builds
        // an index, over all nine entries.
        if (!index.empty()) index.add_last(entries);
        else if (entries.size() > Dict::LINEAR_KEYS) index.rebuild(entries);
    }
    /// After entries were removed or reordered.
    void reindex() {
        // Removing an entry shifts the positions behind it, so the slots are rebuilt rather than
        // patched. Dropping back to eight keys discards the index and returns to scanning.
        if (entries.size() > Dict::LINEAR_KEYS) index.rebuild(entries);
        else index.clear();
    }
};

// ---- Array -------------------------------------------------------------------

Array::Array() : data_(std::make_shared<ArrayData>()) {}
Array::Array(std::initializer_list<Var> items) : data_(std::make_shared<ArrayData>()) {
    // The elements of an initializer list are const, so they are copied; the vector constructor
    // below moves its values instead.
    data_->items.assign(items.begin(), items.end());
}
Array::Array(std::vector<Var>&& items) : data_(std::make_shared<ArrayData>(ArrayData{std::move(items)})) {}

int64_t Array::size() const { return int64_t(data_->items.size()); }
bool Array::empty() const { return data_->items.empty(); }
Var& Array::operator[](int64_t index) { return data_->items[size_t(index)]; }
const Var& Array::operator[](int64_t index) const { return data_->items[size_t(index)]; }

Var Array::at(int64_t index, const Var& fallback) const {
    // With three items, -1 becomes 2 and reads the last one, while -4 becomes -1 and gives the
    // fallback. The result is a copy, though a nested container still shares its contents.
    int64_t n = size();
    if (index < 0) index += n;
    if (index < 0 || index >= n) return fallback;
    return data_->items[size_t(index)];
}

// `front` and `back` need a non-empty list, unlike the pop methods, which check for that.
Var& Array::front() { return data_->items.front(); }
Var& Array::back() { return data_->items.back(); }
// The value arrives by copy or move before the vector grows, so pushing an element of this same
// list works even if the storage is reallocated.
void Array::push_back(Var value) { data_->items.push_back(std::move(value)); }
void Array::push_front(Var value) { data_->items.insert(data_->items.begin(), std::move(value)); }

Var Array::pop_back() {
    if (empty()) return Var();
    Var v = std::move(data_->items.back());
    data_->items.pop_back();
    return v;
}

Var Array::pop_front() {
    if (empty()) return Var();
    Var v = std::move(data_->items.front());
    // Removing at the front shifts the remaining items down, so the cost grows with the list's
    // length, as it does for `push_front`.
    data_->items.erase(data_->items.begin());
    return v;
}

void Array::insert(int64_t index, Var value) {
    // Out-of-range positions are pulled to the nearest end: a negative index inserts at the front
    // and one past the size appends. Negative values do not count from the end as they do in `at`.
    index = std::clamp<int64_t>(index, 0, size());
    data_->items.insert(data_->items.begin() + index, std::move(value));
}

void Array::remove_at(int64_t index) {
    // An index out of range, negatives included, is ignored.
    if (index < 0 || index >= size()) return;
    data_->items.erase(data_->items.begin() + index);
}

bool Array::erase(const Var& value) {
    int64_t i = find(value);
    if (i < 0) return false;
    remove_at(i);
    return true;
}

void Array::clear() { data_->items.clear(); }
// A negative size empties the list, and elements added by growing are null.
void Array::resize(int64_t n) { data_->items.resize(size_t(std::max<int64_t>(0, n))); }

void Array::append_array(const Array& other) {
    // Copy first: appending an array to itself must not read while it grows.
    std::vector<Var> copy = other.data_->items;
    data_->items.insert(data_->items.end(), copy.begin(), copy.end());
}

bool Array::has(const Var& value) const { return find(value) >= 0; }

int64_t Array::find(const Var& value, int64_t from) const {
    for (int64_t i = std::max<int64_t>(0, from); i < size(); ++i)
        if (data_->items[size_t(i)] == value) return i;
    return -1;
}

int64_t Array::count(const Var& value) const {
    int64_t c = 0;
    for (const Var& v : data_->items) c += (v == value);
    return c;
}

Array Array::slice(int64_t begin, int64_t end) const {
    Array out;
    // `begin` is clamped first because it is the lower bound for `end`; a reversed range such as 4
    // to 2 therefore comes out empty instead of giving an invalid iterator pair.
    begin = std::clamp<int64_t>(begin, 0, size());
    end = std::clamp<int64_t>(end, begin, size());
    out.data_->items.assign(data_->items.begin() + begin, data_->items.begin() + end);
    return out;
}

Array Array::duplicate(bool deep) const {
    Array out;
    out.data_->items.reserve(data_->items.size());
    // A shallow copy gets its own list, but nested containers stay shared with the source. A deep
    // one copies them recursively, so a table referred to twice becomes two separate tables.
    for (const Var& v : data_->items) out.data_->items.push_back(deep ? v.duplicate(true) : v);
    return out;
}

std::vector<Var>::iterator Array::begin() { return data_->items.begin(); }
std::vector<Var>::iterator Array::end() { return data_->items.end(); }
std::vector<Var>::const_iterator Array::begin() const { return data_->items.begin(); }
std::vector<Var>::const_iterator Array::end() const { return data_->items.end(); }
std::vector<Var>& Array::items() { return data_->items; }
const std::vector<Var>& Array::items() const { return data_->items; }

// ---- Dict --------------------------------------------------------------------

namespace {

const std::vector<Dict::Entry>& no_entries() {
    // `begin` and `end` are fetched by separate calls and must belong to the same vector, so a
    // Dict without a table refers both to this one.
    static const std::vector<Dict::Entry> none;
    return none;
}

}  // namespace

// Creates the table on first need even through a const handle, which is why `data_` is mutable.
// Copying a Dict relies on it: the source must own a table before the copy is taken, or later
// inserts would not be seen by both.
const std::shared_ptr<DictData>& Dict::table_ptr() const {
    if (!data_) data_ = std::make_shared<DictData>();
    return data_;
}

DictData& Dict::table() { return *table_ptr(); }

Dict::Dict(std::initializer_list<Entry> entries) {
    table().entries.reserve(entries.size());
    // Going through `set` folds repeated keys: the first place is kept with the last value.
    for (const Entry& e : entries) set(e.first, e.second);
}

Dict Dict::from_entries(std::vector<Entry>&& entries) {
    Dict out;
    DictData& d = out.table();
    d.entries = std::move(entries);
    // The index is built before the search for repeats so that a long input is not scanned once
    // per entry.
    if (d.entries.size() > LINEAR_KEYS) d.index.rebuild(d.entries);
    // A repeated key (rare: JSON allows it) folds into its first entry.
    std::vector<bool> folded;
    for (size_t i = 1; i < d.entries.size(); ++i) {
        size_t first = KeyIndex::npos;
        if (d.index.empty()) {
            for (size_t j = 0; j < i; ++j)
                if (d.entries[j].first == d.entries[i].first) {
                    first = j;
                    break;
                }
        } else if (size_t j = d.index.find(d.entries, d.entries[i].first); j < i) {
            first = j;
        }
        if (first == KeyIndex::npos) continue;
        // Later values overwrite in input order, so the last one wins: a:1, b:2, a:3 becomes a:3,
        // b:2.
        d.entries[first].second = std::move(d.entries[i].second);
        // Sized at the first repeat and unchanged after that, so an input without repeats leaves
        // the vector empty and skips the compaction below.
        folded.resize(d.entries.size());
        folded[i] = true;
    }
    if (!folded.empty()) {
        size_t kept = 0;
        for (size_t i = 0; i < d.entries.size(); ++i) {
            if (folded[i]) continue;
            // Survivors slide down in order; the test avoids moving an entry onto itself.
            if (kept != i) d.entries[kept] = std::move(d.entries[i]);
            ++kept;
        }
        d.entries.resize(kept);
        d.entries.shrink_to_fit();
        // Positions have changed and the count may have dropped to the scanning range, so the
        // index built above no longer applies.
        d.reindex();
    }
    return out;
}

int64_t Dict::size() const { return data_ ? int64_t(data_->entries.size()) : 0; }
bool Dict::empty() const { return !data_ || data_->entries.empty(); }
bool Dict::has(const Var& key) const { return data_ && data_->position(key) != KeyIndex::npos; }

Var Dict::get(const Var& key) const { return get(key, null_var()); }

Var Dict::get(const Var& key, const Var& fallback) const {
    const Var* v = find(key);
    return v ? *v : fallback;
}

// The pointer leads into the entry vector, so an insert that reallocates it, an erase or a clear
// makes it invalid. Lookups do not create a table.
const Var* Dict::find(const Var& key) const {
    if (!data_) return nullptr;
    const size_t i = data_->position(key);
    return i == KeyIndex::npos ? nullptr : &data_->entries[i].second;
}

const Var* Dict::find_text(std::string_view key) const {
    if (!data_) return nullptr;
    const size_t i = data_->position_text(key);
    return i == KeyIndex::npos ? nullptr : &data_->entries[i].second;
}

Var* Dict::find(const Var& key) {
    if (!data_) return nullptr;
    const size_t i = data_->position(key);
    return i == KeyIndex::npos ? nullptr : &data_->entries[i].second;
}

namespace {

/// The value under `key`, a null entry added at the end when absent (the key copied or moved in).
template <class Key>
Var& entry_for(DictData& d, Key&& key) {
    // The lookup runs before the key is forwarded, so a key passed for moving is left untouched
    // when an equal one exists.
    if (const size_t i = d.position(key); i != KeyIndex::npos) return d.entries[i].second;
    d.entries.emplace_back(std::forward<Key>(key), Var());
    // Must follow the append, because the index reads the new key from the back of the entries.
    d.indexed_append();
    return d.entries.back().second;
}

}  // namespace

Var& Dict::operator[](const Var& key) { return entry_for(table(), key); }
Var& Dict::operator[](Var&& key) { return entry_for(table(), std::move(key)); }

// `value` is a parameter of its own, so it stays valid even when it came from an entry here and
// the insert moves the storage.
void Dict::set(const Var& key, Var value) { (*this)[key] = std::move(value); }
void Dict::set(Var&& key, Var value) { (*this)[std::move(key)] = std::move(value); }

bool Dict::erase(const Var& key) {
    if (!data_) return false;
    const size_t pos = data_->position(key);
    if (pos == KeyIndex::npos) return false;
    // Closes the gap to keep insertion order, and `reindex` then corrects the shifted positions;
    // the cost grows with the number of entries.
    data_->entries.erase(data_->entries.begin() + int64_t(pos));
    data_->reindex();
    return true;
}

void Dict::clear() {
    if (!data_) return;
    // Clearing the vector keeps its capacity, so refilling to the same size needs no new entry
    // storage. The index is freed and gets built again past eight keys.
    data_->entries.clear();
    data_->index.clear();
}

void Dict::reserve(size_t count) { table().entries.reserve(count); }

void Dict::merge(const Dict& other, bool overwrite) {
    // Works on a copy so that merging a dictionary into itself, or into another handle on the same
    // table, does not iterate over entries while they change.
    std::vector<Entry> copy = other.entries();
    for (Entry& e : copy)
        if (overwrite || !has(e.first)) set(e.first, std::move(e.second));
}

Array Dict::keys() const {
    Array out;
    for (const Entry& e : entries()) out.push_back(e.first);
    return out;
}

Array Dict::values() const {
    Array out;
    for (const Entry& e : entries()) out.push_back(e.second);
    return out;
}

Dict Dict::duplicate(bool deep) const {
    Dict out;
    if (empty()) return out;
    DictData& d = out.table();
    d.entries.reserve(data_->entries.size());
    // Keys are copied as they are even in a deep copy; just the values are duplicated recursively.
    for (const Entry& e : data_->entries) d.entries.emplace_back(e.first, deep ? e.second.duplicate(true) : e.second);
    // The entries were copied in the same order, so the source's positions hold here and no key
    // needs hashing again.
    d.index = data_->index;
    return out;
}

std::vector<Dict::Entry>::const_iterator Dict::begin() const { return entries().begin(); }
std::vector<Dict::Entry>::const_iterator Dict::end() const { return entries().end(); }
const std::vector<Dict::Entry>& Dict::entries() const { return data_ ? data_->entries : no_entries(); }

// ---- Var ---------------------------------------------------------------------

bool Var::truthy() const {
    switch (type()) {
        case Type::Null: return false;
        case Type::Bool: return std::get<bool>(v_);
        case Type::Int: return std::get<int64_t>(v_) != 0;
        case Type::Real: return std::get<double>(v_) != 0.0;
        case Type::Text: return !std::get<std::string>(v_).empty();
        case Type::Array: return !std::get<Array>(v_).empty();
        case Type::Dict: return !std::get<Dict>(v_).empty();
    }
    return false;
}

int64_t Var::as_int() const {
    switch (type()) {
        case Type::Bool: return std::get<bool>(v_) ? 1 : 0;
        case Type::Int: return std::get<int64_t>(v_);
        case Type::Real: return real_to_int(std::get<double>(v_));
        // A text is read as a real first and then truncated, so "12.9kg" gives 12.
        case Type::Text: return real_to_int(leading_number(std::get<std::string>(v_)));
        default: return 0;
    }
}

double Var::as_real() const {
    switch (type()) {
        case Type::Bool: return std::get<bool>(v_) ? 1.0 : 0.0;
        case Type::Int: return double(std::get<int64_t>(v_));
        case Type::Real: return std::get<double>(v_);
        case Type::Text: return leading_number(std::get<std::string>(v_));
        default: return 0.0;
    }
}

std::string Var::as_text() const {
    if (is_text()) return std::get<std::string>(v_);
    return to_string();
}

// For an array the returned handle shares the list, so writes reach this value. For other types
// the new list is detached and writes to it do not come back.
Array Var::as_array() const { return is_array() ? std::get<Array>(v_) : Array(); }
Dict Var::as_dict() const { return is_dict() ? std::get<Dict>(v_) : Dict(); }

const std::string& Var::text_ref() const {
    static const std::string empty;
    return is_text() ? std::get<std::string>(v_) : empty;
}

namespace {

std::string real_text(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    char buf[64];
    // Without a precision, to_chars writes the shortest digits that read back as the same double,
    // which fit well within the buffer.
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    std::string s(buf, res.ptr);
    // Whole reals keep a decimal point so 5.0 never reads back as the int 5.
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

}  // namespace

std::string Var::to_string() const {
    switch (type()) {
        case Type::Null: return "<null>";
        case Type::Bool: return std::get<bool>(v_) ? "true" : "false";
        case Type::Int: return std::to_string(std::get<int64_t>(v_));
        case Type::Real: return real_text(std::get<double>(v_));
        case Type::Text: return std::get<std::string>(v_);
        case Type::Array: {
            std::string s = "[";
            bool first = true;
            for (const Var& v : std::get<Array>(v_)) {
                if (!first) s += ", ";
                first = false;
                // Texts inside a container are quoted so that the text "5" and the number 5 look
                // different; a text printed on its own is not.
                s += v.is_text() ? "\"" + v.text_ref() + "\"" : v.to_string();
            }
            return s + "]";
        }
        case Type::Dict: {
            const Dict& d = std::get<Dict>(v_);
            if (d.empty()) return "{}";
            std::string s = "{ ";
            bool first = true;
            for (const auto& [k, v] : d) {
                if (!first) s += ", ";
                first = false;
                s += k.is_text() ? "\"" + k.text_ref() + "\"" : k.to_string();
                s += ": ";
                s += v.is_text() ? "\"" + v.text_ref() + "\"" : v.to_string();
            }
            return s + " }";
        }
    }
    return {};
}

Var Var::duplicate(bool deep) const {
    if (is_array()) return Var(std::get<Array>(v_).duplicate(deep));
    if (is_dict()) return Var(std::get<Dict>(v_).duplicate(deep));
    return *this;
}

bool Var::operator==(const Var& o) const {
    if (is_num() && o.is_num()) {
        // Two ints are compared as integers, since going through double would make large
        // neighbours such as 2^53 and 2^53 + 1 look equal.
        if (is_int() && o.is_int()) return std::get<int64_t>(v_) == std::get<int64_t>(o.v_);
        return as_real() == o.as_real();
    }
    // Past this point types must match. A bool is not a number here, so true does not equal 1, nor
    // does the text "1".
    if (type() != o.type()) return false;
    switch (type()) {
        case Type::Null: return true;
        case Type::Bool: return std::get<bool>(v_) == std::get<bool>(o.v_);
        case Type::Text: return std::get<std::string>(v_) == std::get<std::string>(o.v_);
        case Type::Array: {
            const Array& a = std::get<Array>(v_);
            const Array& b = std::get<Array>(o.v_);
            // Handles on one list are equal without a walk through the elements.
            if (a.same(b)) return true;
            if (a.size() != b.size()) return false;
            for (int64_t i = 0; i < a.size(); ++i)
                if (a[i] != b[i]) return false;
            return true;
        }
        case Type::Dict: {
            const Dict& a = std::get<Dict>(v_);
            const Dict& b = std::get<Dict>(o.v_);
            if (a.same(b)) return true;
            if (a.size() != b.size()) return false;
            // With equal sizes and keys unique within each table, finding every key of `a` in `b`
            // with an equal value is enough; entry order plays no part.
            for (const auto& [k, v] : a) {
                const Var* w = b.find(k);
                if (!w || *w != v) return false;
            }
            return true;
        }
        default: return false;
    }
}

// Must agree with `operator==`: a kind of equality added there needs the same treatment here, or
// indexed lookups miss keys. A container hashes by content, so one used as a key must not change
// while it is in a dictionary.
size_t Var::hash() const {
    auto mix = [](size_t h, size_t v) { return h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2)); };
    switch (type()) {
        case Type::Null: return 0x51ed27;
        case Type::Bool: return std::get<bool>(v_) ? 0x7a11 : 0x7a10;
        case Type::Int: return std::hash<double>()(double(std::get<int64_t>(v_)));
        case Type::Real: {
            // Equal numbers hash alike whatever their kind, so 1 and 1.0 find the same key.
            double d = std::get<double>(v_);
            return std::hash<double>()(d == 0.0 ? 0.0 : d);
        }
        case Type::Text: return std::hash<std::string>()(std::get<std::string>(v_));
        case Type::Array: {
            size_t h = 0xa77a;
            // Each step feeds the previous result back in, so [1, 2] and [2, 1] normally hash
            // differently, matching equality's regard for order.
            for (const Var& v : std::get<Array>(v_)) h = mix(h, v.hash());
            return h;
        }
        case Type::Dict: {
            // Order-independent, because equality does not look at order.
            size_t h = 0xd1c7;
            // Mixing a key with its value ties the pair together, and adding the pairs up makes
            // their order irrelevant.
            for (const auto& [k, v] : std::get<Dict>(v_)) h += mix(k.hash(), v.hash());
            return h;
        }
    }
    return 0;
}

const char* Var::type_name(Type t) {
    // The order must match `Type`, which in turn must match the variant's alternatives, because
    // `type()` casts the variant index directly.
    static const char* names[] = {"null", "bool", "int", "real", "text", "array", "dict"};
    return names[int(t)];
}

// ---- readers -----------------------------------------------------------------

namespace detail {

// A bool or a numeric text such as "5" is not converted here; it gives the fallback, unlike a
// direct `as_real`.
double num_at(const Var* v, double fallback) { return v && v->is_num() ? v->as_real() : fallback; }
int64_t whole_at(const Var* v, int64_t fallback) { return v && v->is_num() ? v->as_int() : fallback; }
std::string text_at(const Var* v, std::string_view fallback) {
    if (!v || v->is_null()) return std::string(fallback);
    return v->as_text();
}
// The fallback covers just an absent member. One that is present but null counts as false.
bool flag_at(const Var* v, bool fallback) { return v ? v->truthy() : fallback; }
// Comparing with a bool Var excludes truthy values of other types, such as 1 or "true".
bool flag_true_only_at(const Var* v) { return v && *v == Var(true); }
Dict dict_at(const Var* v) { return v ? v->as_dict() : Dict(); }
Array array_at(const Var* v) { return v ? v->as_array() : Array(); }

}  // namespace detail

double num(const Dict& d, const Var& key, double fallback) { return detail::num_at(d.find(key), fallback); }
int64_t whole(const Dict& d, const Var& key, int64_t fallback) { return detail::whole_at(d.find(key), fallback); }
std::string text(const Dict& d, const Var& key, std::string_view fallback) { return detail::text_at(d.find(key), fallback); }
bool flag(const Dict& d, const Var& key, bool fallback) { return detail::flag_at(d.find(key), fallback); }
bool flag_true_only(const Dict& d, const Var& key) { return detail::flag_true_only_at(d.find(key)); }
Dict dict_of(const Dict& d, const Var& key) { return detail::dict_at(d.find(key)); }
Array array_of(const Dict& d, const Var& key) { return detail::array_at(d.find(key)); }

Array unique_texts(const Var& list, int64_t kept) {
    // This handle keeps the list alive while `ids` points at its elements and `seen` views their
    // characters, so the list must not change before `out` is filled.
    const Array all = list.as_array();
    std::vector<const Var*> ids;
    ids.reserve(size_t(all.size()));
    // Sized once: growing would rehash the whole set again and again on a long list.
    std::unordered_set<std::string_view> seen(size_t(all.size()));
    for (const Var& id : all)
        if (id.is_text() && !id.text_ref().empty() && seen.insert(id.text_ref()).second) ids.push_back(&id);
    Array out;
    // Skips from the front to leave the last `kept`: a, b, a, c with 2 kept reduces to a, b, c,
    // starts at 1 and returns b, c. Zero returns nothing, and a negative count keeps them all.
    const size_t first = kept >= 0 && ids.size() > size_t(kept) ? ids.size() - size_t(kept) : 0;
    for (size_t i = first; i < ids.size(); ++i) out.push_back(*ids[i]);
    return out;
}

std::ostream& operator<<(std::ostream& os, const Var& v) { return os << (v.is_text() ? "\"" + v.text_ref() + "\"" : v.to_string()); }
// Wrapping the handle in a Var shares the list, so printing does not copy its elements.
std::ostream& operator<<(std::ostream& os, const Array& v) { return os << Var(v); }
std::ostream& operator<<(std::ostream& os, const Dict& v) { return os << Var(v); }

}  // namespace eng
