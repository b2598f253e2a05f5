#include "engine/core/json_kept.h"

#include <simdjson.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "engine/core/json.h"

namespace eng::json {

namespace {

using Element = simdjson::dom::element;
using ArrayAt = simdjson::dom::array::iterator;

// A view holds the fast reader's own handle on its value, copied in bytes so that the
// header needs none of the reader's types.
static_assert(std::is_trivially_copyable_v<Element> && sizeof(Element) <= 2 * sizeof(void*) &&
              alignof(Element) <= alignof(void*));
static_assert(std::is_trivially_copyable_v<ArrayAt> && sizeof(ArrayAt) <= 2 * sizeof(void*) &&
              alignof(ArrayAt) <= alignof(void*));

template <class T>
T load(const unsigned char* raw) {
    T t;
    std::memcpy(static_cast<void*>(&t), raw, sizeof t);
    return t;
}

template <class T>
void store(unsigned char* raw, const T& t) {
    std::memcpy(raw, static_cast<const void*>(&t), sizeof t);
}

View::Kind kind_of(Element e) {
    using simdjson::dom::element_type;
    switch (e.type()) {
        case element_type::ARRAY: return View::Kind::Array;
        case element_type::OBJECT: return View::Kind::Object;
        case element_type::INT64:
        case element_type::UINT64:
        case element_type::DOUBLE: return View::Kind::Number;
        case element_type::STRING: return View::Kind::Text;
        case element_type::BOOL: return View::Kind::Bool;
        case element_type::NULL_VALUE: return View::Kind::Null;
    }
    return View::Kind::Missing;
}

}  // namespace

struct KeptReader::Buffers {
    simdjson::dom::parser parser;
    std::vector<char> padded;  // the text copied with the padding the fast reader reads past its end
    size_t room = 0;           // the longest text the buffers are sized for
};

// A view made from an element the reader handed out.
struct ViewMaker {
    static View make(Element e) {
        View v;
        store(v.element_, e);
        v.kind_ = kind_of(e);
        return v;
    }
    static Element element(const View& v) { return load<Element>(v.element_); }
    static ArrayAt at_of(const View::Elements::iterator& i) { return load<ArrayAt>(i.at_); }
    static Element at(const View::Elements::iterator& i) { return *at_of(i); }
    static void set(View::Elements& out, const ArrayAt& first, const ArrayAt& last) {
        store(out.first_.at_, first);
        store(out.last_.at_, last);
    }
};

// The element as the type asked for; a default one (empty, false, 0) when it is not that type.
template <class T>
T as(const View& v) {
    T out{};
    if (ViewMaker::element(v).get(out) != simdjson::SUCCESS) return T{};
    return out;
}

bool View::truthy() const {
    switch (kind_) {
        case Kind::Missing:
        case Kind::Null: return false;
        case Kind::Bool: return boolean();
        case Kind::Number: return number() != 0.0;
        case Kind::Text: return !text().empty();
        case Kind::Array: return as<simdjson::dom::array>(*this).size() > 0;
        case Kind::Object: return as<simdjson::dom::object>(*this).size() > 0;
    }
    return false;
}

bool View::boolean() const { return kind_ == Kind::Bool && as<bool>(*this); }

double View::number() const {
    if (kind_ != Kind::Number) return 0.0;
    using simdjson::dom::element_type;
    switch (ViewMaker::element(*this).type()) {
        case element_type::INT64: return double(as<int64_t>(*this));
        case element_type::UINT64: return double(as<uint64_t>(*this));
        default: return as<double>(*this);
    }
}

std::string_view View::text() const { return kind_ == Kind::Text ? as<std::string_view>(*this) : std::string_view(); }

View View::member(std::string_view key) const {
    if (kind_ != Kind::Object) return {};
    View found;
    for (simdjson::dom::key_value_pair m : as<simdjson::dom::object>(*this))
        if (m.key == key) found = ViewMaker::make(m.value);  // a repeated name: the last one holds
    return found;
}

View::Elements View::elements() const {
    Elements out;
    if (kind_ != Kind::Array) return out;
    const simdjson::dom::array a = as<simdjson::dom::array>(*this);
    ViewMaker::set(out, a.begin(), a.end());
    return out;
}

View View::Elements::iterator::operator*() const { return ViewMaker::make(ViewMaker::at(*this)); }

View::Elements::iterator& View::Elements::iterator::operator++() {
    ArrayAt at = ViewMaker::at_of(*this);
    ++at;
    store(at_, at);
    return *this;
}

bool View::Elements::iterator::operator!=(const iterator& other) const {
    return ViewMaker::at_of(*this) != ViewMaker::at_of(other);
}

KeptReader::KeptReader() : buffers_(std::make_unique<Buffers>()) {}
KeptReader::~KeptReader() = default;

KeptReader::Outcome KeptReader::read(std::string_view text) {
    root_ = View();
    // The same gates as `json::parse`, in its order.
    if (text.find('\0') != std::string_view::npos) return Outcome::NotJson;
    if (text.size() > FAST_READER_UP_TO) return Outcome::NeedsParse;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    try {
        Buffers& b = *buffers_;
        // Buffers grown for a long text are given back once a usual one comes again.
        if (b.room > KEEP_READER_BUFFERS_UP_TO && text.size() <= KEEP_READER_BUFFERS_UP_TO) *buffers_ = Buffers();
        if (b.room < text.size() || b.room == 0) {
            // Sized in powers of two, so that texts a little longer each time grow them rarely.
            const size_t room = std::max<size_t>(4096, std::bit_ceil(text.size()));
            if (b.parser.allocate(room, MAX_DEPTH) != simdjson::SUCCESS || b.parser.doc.allocate(room) != simdjson::SUCCESS) {
                *buffers_ = Buffers();
                return Outcome::NotJson;
            }
            b.padded.assign(room + simdjson::SIMDJSON_PADDING, '\0');
            b.room = room;
        }
        std::memcpy(b.padded.data(), text.data(), text.size());
        std::memset(b.padded.data() + text.size(), 0, simdjson::SIMDJSON_PADDING);
        Element root;
        const simdjson::error_code code = b.parser.parse(b.padded.data(), text.size(), false).get(root);
        if (code == simdjson::SUCCESS) {
            root_ = ViewMaker::make(root);
            return Outcome::Read;
        }
        // A whole number past 64 bits reads as a real in `json::parse`'s slower reader.
        return code == simdjson::NUMBER_ERROR ? Outcome::NeedsParse : Outcome::NotJson;
    } catch (const std::bad_alloc&) {
        *buffers_ = Buffers();
        return Outcome::NotJson;
    }
}

}  // namespace eng::json
