#pragma once
// The game's record values: null, bool, int, real, text, Array and Dict.
// Array and Dict are shared handles: copying one shares its contents, as the
// game expects of its tables and live records; `duplicate(true)` makes a deep copy.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace eng {

class Var;
struct ArrayData;
struct DictData;

/// A shared, ordered list of values.
class Array {
public:
    Array();
    Array(std::initializer_list<Var> items);
    /// Takes the values as they are (a reader that knows them all hands them over at once).
    explicit Array(std::vector<Var>&& items);

    int64_t size() const;
    bool empty() const;
    Var& operator[](int64_t index);              ///< unchecked beyond bounds: use `at` for outside input
    const Var& operator[](int64_t index) const;
    Var at(int64_t index, const Var& fallback) const;  ///< negative counts from the end, as the game does
    Var& front();
    Var& back();

    void push_back(Var value);
    void push_front(Var value);
    Var pop_back();   ///< null when empty
    Var pop_front();  ///< null when empty
    void insert(int64_t index, Var value);
    void remove_at(int64_t index);
    bool erase(const Var& value);  ///< removes the first equal element
    void clear();
    void resize(int64_t n);
    void append_array(const Array& other);

    bool has(const Var& value) const;
    int64_t find(const Var& value, int64_t from = 0) const;  ///< -1 when absent
    int64_t count(const Var& value) const;
    Array slice(int64_t begin, int64_t end) const;  ///< a new array of the half-open range
    Array duplicate(bool deep = false) const;
    bool same(const Array& other) const { return data_ == other.data_; }  ///< the same shared list

    std::vector<Var>::iterator begin();
    std::vector<Var>::iterator end();
    std::vector<Var>::const_iterator begin() const;
    std::vector<Var>::const_iterator end() const;
    std::vector<Var>& items();
    const std::vector<Var>& items() const;

private:
    std::shared_ptr<ArrayData> data_;
};

/// A shared dictionary that keeps insertion order (JSON objects keep file order).
/// Each key is held once, in its entry; a dictionary of up to LINEAR_KEYS keys finds
/// them by a scan, a larger one keeps an index of entry positions by key hash.
class Dict {
public:
    using Entry = std::pair<Var, Var>;
    /// Up to this many keys, looking one up scans the entries (no index to build or hold).
    static constexpr size_t LINEAR_KEYS = 8;

    /// An empty table. It is made on the first insert or copy, so an empty Dict that is
    /// only read (a missing entry, an empty result) allocates nothing.
    Dict() = default;
    Dict(std::initializer_list<Entry> entries);
    /// A copy shares the table (made now when there was none yet).
    Dict(const Dict& other) : data_(other.table_ptr()) {}
    Dict& operator=(const Dict& other) {
        data_ = other.table_ptr();
        return *this;
    }
    /// The moved-from Dict is left empty, sharing with nobody.
    Dict(Dict&& other) noexcept = default;
    Dict& operator=(Dict&& other) noexcept = default;
    /// The entries in their order; a key given again keeps its first place and takes the
    /// later value, as `set` would.
    static Dict from_entries(std::vector<Entry>&& entries);

    int64_t size() const;
    bool empty() const;
    bool has(const Var& key) const;
    Var get(const Var& key) const;  ///< null when absent
    Var get(const Var& key, const Var& fallback) const;
    const Var* find(const Var& key) const;  ///< pointer into the live entry, or null
    Var* find(const Var& key);
    /// The entry whose key is this text (never a number key), found without making a Var.
    const Var* find_text(std::string_view key) const;
    Var* find_text(std::string_view key) {
        return const_cast<Var*>(static_cast<const Dict*>(this)->find_text(key));
    }
    // A key written in the code is looked up as text, with no Var made for it.
    template <size_t N>
    const Var* find(const char (&key)[N]) const {
        return find_text(key);
    }
    template <size_t N>
    Var* find(const char (&key)[N]) {
        return find_text(key);
    }
    template <size_t N>
    bool has(const char (&key)[N]) const {
        return find_text(key) != nullptr;
    }
    Var& operator[](const Var& key);  ///< inserts null when absent
    /// The same, moving the key into a new entry instead of copying it.
    Var& operator[](Var&& key);
    void set(const Var& key, Var value);
    void set(Var&& key, Var value);
    bool erase(const Var& key);
    void clear();
    /// Room for `count` entries (the table made now when there was none), so a table that
    /// fills in a fight takes its room before it; `clear` keeps the room.
    void reserve(size_t count);
    void merge(const Dict& other, bool overwrite = false);

    Array keys() const;
    Array values() const;
    Dict duplicate(bool deep = false) const;
    /// The same shared table (a Dict not yet given one shares it with nobody).
    bool same(const Dict& other) const { return data_ && other.data_ ? data_ == other.data_ : this == &other; }

    std::vector<Entry>::const_iterator begin() const;
    std::vector<Entry>::const_iterator end() const;
    const std::vector<Entry>& entries() const;

private:
    /// The table, made when missing.
    DictData& table();
    const std::shared_ptr<DictData>& table_ptr() const;

    mutable std::shared_ptr<DictData> data_;
};

class Var {
public:
    enum class Type { Null, Bool, Int, Real, Text, Array, Dict };

    Var() = default;
    Var(std::nullptr_t) {}
    Var(bool v) : v_(v) {}
    Var(int v) : v_(int64_t(v)) {}
    Var(unsigned v) : v_(int64_t(v)) {}
    Var(long v) : v_(int64_t(v)) {}
    Var(long long v) : v_(int64_t(v)) {}
    Var(unsigned long v) : v_(int64_t(v)) {}
    Var(unsigned long long v) : v_(int64_t(v)) {}
    Var(double v) : v_(v) {}
    Var(float v) : v_(double(v)) {}
    Var(const char* v) : v_(std::string(v ? v : "")) {}
    Var(std::string v) : v_(std::move(v)) {}
    Var(std::string_view v) : v_(std::string(v)) {}
    Var(Array v) : v_(std::move(v)) {}
    Var(Dict v) : v_(std::move(v)) {}

    Type type() const { return Type(v_.index()); }
    bool is_null() const { return type() == Type::Null; }
    bool is_bool() const { return type() == Type::Bool; }
    bool is_int() const { return type() == Type::Int; }
    bool is_real() const { return type() == Type::Real; }
    bool is_num() const { return is_int() || is_real(); }
    bool is_text() const { return type() == Type::Text; }
    bool is_array() const { return type() == Type::Array; }
    bool is_dict() const { return type() == Type::Dict; }

    /// Truthiness: false for null, false, 0, 0.0, "" and empty containers.
    bool truthy() const;
    /// Whole number: reals truncate toward zero, bools give 0/1, texts parse their leading number.
    int64_t as_int() const;
    /// Real number: ints widen, bools give 0/1, texts parse their leading number, anything else 0.
    double as_real() const;
    /// The text itself, or the printed form of any other value.
    std::string as_text() const;
    /// The shared array, or a new empty one when this is not an array.
    Array as_array() const;
    /// The shared dictionary, or a new empty one when this is not a dictionary.
    Dict as_dict() const;

    const std::string& text_ref() const;  ///< only for texts
    /// Printed form: 5, 5.0, "text" unquoted, [1, 2], { "a": 1 }.
    std::string to_string() const;

    /// Deep copy of containers; scalars are copied as they are.
    Var duplicate(bool deep = true) const;

    /// Deep, numeric equality: 1 equals 1.0; containers compare element by element.
    bool operator==(const Var& other) const;
    bool operator!=(const Var& other) const { return !(*this == other); }
    size_t hash() const;

    static const char* type_name(Type t);

private:
    std::variant<std::monostate, bool, int64_t, double, std::string, Array, Dict> v_;
};

struct VarHash {
    size_t operator()(const Var& v) const { return v.hash(); }
};

// ---- readers with the caller's default --------------------------------------

namespace detail {
double num_at(const Var* v, double fallback);
int64_t whole_at(const Var* v, int64_t fallback);
std::string text_at(const Var* v, std::string_view fallback);
bool flag_at(const Var* v, bool fallback);
bool flag_true_only_at(const Var* v);
Dict dict_at(const Var* v);
Array array_at(const Var* v);
}  // namespace detail

/// A number member as a real; `fallback` when absent or not a number.
double num(const Dict& d, const Var& key, double fallback = 0.0);
/// A number member as a whole number (fraction dropped); `fallback` when absent or not a number.
int64_t whole(const Dict& d, const Var& key, int64_t fallback = 0);
/// A member as text; `fallback` when absent or null. Non-text values give their printed form.
std::string text(const Dict& d, const Var& key, std::string_view fallback = {});
/// A member's truthiness; false when absent.
bool flag(const Dict& d, const Var& key, bool fallback = false);
/// True only when the member is exactly the boolean true.
bool flag_true_only(const Dict& d, const Var& key);
/// The member's shared dictionary, or a new empty one.
Dict dict_of(const Dict& d, const Var& key);
/// The member's shared array, or a new empty one.
Array array_of(const Dict& d, const Var& key);

/// A number member / a member's truthiness for a key handed over as text (a name passed
/// around rather than written at the call): looked up as text, with no Var made.
inline double num_named(const Dict& d, std::string_view key, double fallback = 0.0) {
    return detail::num_at(d.find_text(key), fallback);
}
inline bool flag_named(const Dict& d, std::string_view key, bool fallback = false) {
    return detail::flag_at(d.find_text(key), fallback);
}

// The same readers for a key written in the code: looked up as text, with no Var made.
template <size_t N>
double num(const Dict& d, const char (&key)[N], double fallback = 0.0) {
    return detail::num_at(d.find_text(key), fallback);
}
template <size_t N>
int64_t whole(const Dict& d, const char (&key)[N], int64_t fallback = 0) {
    return detail::whole_at(d.find_text(key), fallback);
}
template <size_t N>
std::string text(const Dict& d, const char (&key)[N], std::string_view fallback = {}) {
    return detail::text_at(d.find_text(key), fallback);
}
template <size_t N>
bool flag(const Dict& d, const char (&key)[N], bool fallback = false) {
    return detail::flag_at(d.find_text(key), fallback);
}
template <size_t N>
bool flag_true_only(const Dict& d, const char (&key)[N]) {
    return detail::flag_true_only_at(d.find_text(key));
}
template <size_t N>
Dict dict_of(const Dict& d, const char (&key)[N]) {
    return detail::dict_at(d.find_text(key));
}
template <size_t N>
Array array_of(const Dict& d, const char (&key)[N]) {
    return detail::array_at(d.find_text(key));
}
/// The non-empty texts of a list read from a file, first occurrence only and in order, the
/// newest (last) `kept` of them; empty for anything but an array.
/// @note Linear in the list's length, however long an edited file makes it.
Array unique_texts(const Var& list, int64_t kept);

}  // namespace eng

#include <iosfwd>

namespace eng {
/// Prints the value's text form (test failure messages, logs).
std::ostream& operator<<(std::ostream& os, const Var& v);
std::ostream& operator<<(std::ostream& os, const Array& v);
std::ostream& operator<<(std::ostream& os, const Dict& v);
/// Deep, numeric equality of containers, as for Var.
inline bool operator==(const Array& a, const Array& b) { return Var(a) == Var(b); }
inline bool operator==(const Dict& a, const Dict& b) { return Var(a) == Var(b); }
}  // namespace eng
