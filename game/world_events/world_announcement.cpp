/*
 * Queues short notices for display, drops those already shown, and polls the server for more.
 * Local notices, server items and the game's own calls all end in `push`, which checks the id
 * against the saved seen list, turns the colour name into numbers and emits `pushed`; the reader
 * then draws items with `take_next`. The seen list has to be loaded before the first push. A poll
 * takes one of two roads, a kept request with reused storage or a coroutine through the server
 * API, and one flag keeps the two from overlapping.
 */
#include "game/world_events/world_announcement.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <utility>

#include "engine/core/format.h"
#include "engine/core/json.h"
#include "engine/core/json_kept.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/net/http_service.h"
#include "engine/net/repeat_get.h"
#include "game/base/state_file.h"
#include "game/netcode/server_api.h"

namespace game {

std::string WorldAnnounce::SEEN_PATH{WorldAnnounce::DEFAULT_SEEN_PATH};
bool WorldAnnounce::POLL_ENABLED = true;
eng::Array WorldAnnounce::LOCAL_NOTICES;

namespace {

bool g_welcomed = false;
constexpr std::string_view POLL_PATH = "/v1/announcements";

// `color_of` falls back to the second row for an unknown name, so the order of the rows matters.
constexpr std::array<std::pair<std::string_view, eng::ui::Color>, 7> COLORS = {{
    {"white", {1.0f, 1.0f, 1.0f, 1.0f}},
    {"gold", {1.0f, 0.92f, 0.55f, 1.0f}},
    {"red", {1.0f, 0.55f, 0.45f, 1.0f}},
    {"green", {0.62f, 1.0f, 0.62f, 1.0f}},
    {"blue", {0.66f, 0.86f, 1.0f, 1.0f}},
    {"cyan", {0.6f, 1.0f, 1.0f, 1.0f}},
    {"purple", {0.86f, 0.72f, 1.0f, 1.0f}},
}};

// The result points into the caller's text and lives no longer than that text.
std::string_view trimmed_view(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n\v\f");
    return s.substr(first, last - first + 1);
}

std::string trimmed(std::string_view s) { return std::string(trimmed_view(s)); }

/// A member in its string form: text as it is, a number or flag as JSON prints it, else empty.
std::string string_form(const eng::Dict& d, const char* key) {
    const eng::Var* v = d.find(key);
    if (!v || v->is_null()) return {};
    if (v->is_text()) return v->as_text();
    if (v->is_num()) {
        const double d = v->as_real();
        // Below 9.0e15 a double holds whole numbers exactly, so the cast loses nothing: 42.0
        // becomes "42", and an id sent as a number matches the same id sent as text.
        if (std::fabs(d) < 9.0e15 && d == std::floor(d)) return std::to_string(int64_t(d));
    }
    return eng::json::print(*v);
}

/// `string_form` of a kept reply's member, in `scratch` where it is no text; false for an
/// array or an object, which only the parsed value prints.
bool form_of(const eng::json::View& v, std::string& scratch, std::string_view& out) {
    using Kind = eng::json::View::Kind;
    // Text is handed out as a view into the reply, while a number is written to `scratch`; `out`
    // therefore holds only until the reply or that scratch changes. The number rule must match
    // `string_form`, or the same id would get two keys on the two roads.
    switch (v.kind()) {
        case Kind::Missing:
        case Kind::Null: out = {}; return true;
        case Kind::Text: out = v.text(); return true;
        case Kind::Bool: out = v.boolean() ? "true" : "false"; return true;
        case Kind::Number: {
            const double d = v.number();
            if (std::fabs(d) < 9.0e15 && d == std::floor(d)) {
                char digits[24];
                scratch.assign(digits, std::to_chars(digits, digits + sizeof digits, int64_t(d)).ptr);
            } else {
                scratch = eng::json::print(eng::Var(d));
            }
            out = scratch;
            return true;
        }
        case Kind::Array:
        case Kind::Object: return false;
    }
    return false;
}

eng::Array color_var(const eng::ui::Color& c) { return eng::Array{double(c.r), double(c.g), double(c.b), double(c.a)}; }

}  // namespace

WorldAnnounce::WorldAnnounce() : eng::Node("WorldAnnounce") {}
WorldAnnounce::~WorldAnnounce() = default;

WorldAnnounce* world_announce(const eng::SceneTree* tree) {
    if (!tree) return nullptr;
    return dynamic_cast<WorldAnnounce*>(tree->shared_node(WorldAnnouncer::NODE_NAME));
}

void WorldAnnounce::reset_class_state() {
    g_welcomed = false;
    LOCAL_NOTICES = eng::Array();
}

eng::ui::Color WorldAnnounce::color_of(std::string_view name) {
    // Case and outer blanks don't count: " Red " finds "red".
    std::string key = trimmed(name);
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (key.empty()) key = DEFAULT_COLOR_NAME;
    for (const auto& [n, c] : COLORS)
        if (n == key) return c;
    return COLORS[1].second;
}

eng::ui::Color WorldAnnounce::item_color(const eng::Dict& item) {
    const eng::Var* v = item.find("color");
    if (!v || !v->is_array() || v->as_array().size() != 4) return color_of(DEFAULT_COLOR_NAME);
    const eng::Array a = v->as_array();
    eng::ui::Color c;
    // A channel that isn't a number becomes 1.0, so one bad value doesn't discard the whole
    // colour.
    for (int i = 0; i < 4; ++i) c[i] = a[i].is_num() ? float(a[i].as_real()) : 1.0f;
    return c;
}

void WorldAnnounce::_ready() {
    // Processing stays off until `start` has set the timer and decided on polling. The seen ids
    // are loaded in between, because `start` pushes the local notices at once and would repeat
    // those shown in an earlier run.
    set_process(false);
    _load_seen();
    start();
}

void WorldAnnounce::start() {
    if (_started) return;
    _started = true;
    for (int64_t i = 0; i < LOCAL_NOTICES.size(); ++i) {
        if (!LOCAL_NOTICES[i].is_dict()) continue;
        const eng::Dict entry = LOCAL_NOTICES[i].as_dict();
        std::string key = trimmed(string_form(entry, "id"));
        // A notice without an id is known by its place in the list, the first as "local:0". A new
        // text at the same place therefore counts as already shown; give it an id of its own.
        if (key.empty()) key = eng::format("local:%d", i);
        push(string_form(entry, "text"), key, string_form(entry, "color"));
    }
    // Starts the timer part-way, so that measured against POLL_INTERVAL only POLL_FIRST_DELAY
    // seconds remain before the first poll.
    _poll_timer = POLL_INTERVAL - POLL_FIRST_DELAY;
    set_process(POLL_ENABLED);
    if (POLL_ENABLED) _prepare_poll();
}

bool WorldAnnounce::push(std::string_view text, std::string_view id, std::string_view color_name) {
    const std::string t = trimmed(text);
    if (t.empty()) return false;
    const std::string key = trimmed(id);
    // An empty id skips the seen list, so such a notice can be pushed any number of times.
    if (!key.empty()) {
        if (std::find(_seen.begin(), _seen.end(), key) != _seen.end()) return false;
        // The id is recorded when the notice is queued, not when it is displayed. One that is
        // pushed out of a full queue below still counts as seen.
        _seen.push_back(key);
        _save_seen();
    }
    // A full queue gives up its oldest entry to make room for the new one.
    if (int64_t(_queue.size()) >= MAX_QUEUE) _queue.erase(_queue.begin());
    _queue.push_back(eng::Dict{{"id", key}, {"text", t}, {"color", color_var(color_of(color_name))}});
    pushed.emit(int64_t(_queue.size()));
    return true;
}

void WorldAnnounce::push_welcome(std::string_view name, std::string_view color_name) {
    if (g_welcomed) return;
    std::string who = trimmed(name);
    if (who.empty()) who = "冒险者";
    // One welcome per run, whatever the name; the flag isn't saved and the push has no id, so the
    // next run greets again.
    g_welcomed = true;
    push(eng::format("欢迎 %s 来到夜巡世界~", who), {}, color_name.empty() ? DEFAULT_COLOR_NAME : color_name);
}

eng::Dict WorldAnnounce::take_next() {
    // An empty Dict means that nothing is waiting.
    if (_queue.empty()) return {};
    eng::Dict item = _queue.front();
    _queue.erase(_queue.begin());
    return item;
}

int64_t WorldAnnounce::ingest_server_items(const eng::Array& items) {
    int64_t queued = 0;
    for (const eng::Var& v : items) {
        if (!v.is_dict()) continue;
        const eng::Dict item = v.as_dict();
        // The bool adds 1 for an item that was queued and 0 for one that was blank or already
        // seen.
        queued += _ingest_item(string_form(item, "text"), string_form(item, "id"), string_form(item, "color"));
    }
    return queued;
}

bool WorldAnnounce::_ingest_item(std::string_view text, std::string_view id, std::string_view color) {
    text = trimmed_view(text);
    if (text.empty()) return false;
    std::string_view key = trimmed_view(id);
    if (key.empty()) {
        // An item without an id is known by its text, so the same words from the server are shown
        // once and an edited text counts as new. The key is built in a kept string, whose storage
        // serves again at the next poll.
        _poll_key.assign("srv:");
        _poll_key += text;
        key = _poll_key;
    }
    // `push` makes the same test, but only after copying text and key. Most useful on repeated
    // polls, this check lets items already seen end here without those copies.
    if (std::find(_seen.begin(), _seen.end(), key) != _seen.end()) return false;
    return push(text, key, color);
}

int64_t WorldAnnounce::_ingest_kept_items(const eng::json::View& items) {
    static constexpr std::string_view MEMBERS[3] = {"text", "id", "color"};
    std::string_view forms[3];
    for (const eng::json::View item : items.elements()) {
        if (!item.is(eng::json::View::Kind::Object)) continue;
        // This first pass only tests whether each member has a plain form. Returning -1 here,
        // before anything is queued, lets the caller read the whole reply by the other road with
        // no item half taken.
        for (int i = 0; i < 3; ++i)
            if (!form_of(item.member(MEMBERS[i]), _poll_forms[i], forms[i])) return -1;
    }
    int64_t queued = 0;
    for (const eng::json::View item : items.elements()) {
        if (!item.is(eng::json::View::Kind::Object)) continue;
        // Each member has its own scratch string, because all three views must stay valid together
        // until the item is taken in.
        for (int i = 0; i < 3; ++i) form_of(item.member(MEMBERS[i]), _poll_forms[i], forms[i]);
        queued += _ingest_item(forms[0], forms[1], forms[2]);
    }
    return queued;
}

// ---- the seen ids ----

namespace {

state_file::Kind seen_kind() { return {WorldAnnounce::SEEN_PATH, "[WorldAnnounce]"}; }

}  // namespace

void WorldAnnounce::_load_seen() {
    _seen.clear();
    const eng::Var parsed = state_file::read(seen_kind()).value;
    if (!parsed.is_dict()) return;
    const eng::Var* ids = parsed.as_dict().find("ids");
    if (!ids || !ids->is_array()) return;
    // `string_form` reads a member of a Dict, so each bare id is wrapped in one. A number in the
    // file thus becomes the same text it had when it was compared.
    eng::Dict holder;
    for (const eng::Var& id : ids->as_array()) {
        holder.set("v", id);
        _seen.push_back(string_form(holder, "v"));
    }
}

// New ids go on the end, so the oldest are forgotten first. A forgotten id that the server still
// sends would be shown again.
void WorldAnnounce::_save_seen() {
    while (int64_t(_seen.size()) > MAX_SEEN) _seen.erase(_seen.begin());
    eng::Array ids;
    for (const std::string& id : _seen) ids.push_back(id);
    if (!state_file::write(seen_kind(), eng::Dict{{"ids", ids}}))
        eng::log::warning("[WorldAnnounce] 无法写入已播记录: " + state_file::file_path(seen_kind()));
}

// ---- the server poll ----

void WorldAnnounce::_process(double delta) {
    if (!POLL_ENABLED) {
        set_process(false);
        return;
    }
    _poll_timer += delta;
    // The wait depends on how the last poll ended, so a failure changes the pace without touching
    // the timer.
    if (_poll_timer < (_last_poll_ok ? POLL_INTERVAL : POLL_INTERVAL_FAIL)) return;
    _poll_timer = 0.0;
    _poll();
}

void WorldAnnounce::_prepare_poll() {
    // Called from both `start` and `_poll`; the second call finds the request in place and leaves
    // it, along with its reader, as it is.
    if (_poll_get) return;
    _poll_get = std::make_unique<eng::RepeatGet>();
    _poll_get->on_reply = [this](const eng::RepeatGet&) { _take_poll_reply(); };
    _poll_reader = std::make_unique<eng::json::KeptReader>();
    // Room set aside now means that forms and keys of ordinary length need no new allocation
    // during a poll.
    for (std::string& form : _poll_forms) form.reserve(64);
    _poll_key.reserve(256);
    if (is_inside_tree()) tree()->service<eng::HttpService>();
}

void WorldAnnounce::_poll() {
    // A reply slower than the interval isn't overtaken; this turn is skipped and the timer begins
    // another wait.
    if (_poll_in_flight) return;
    ServerAPI* api = server_api(is_inside_tree() ? tree() : nullptr);
    if (!api) return;
    _prepare_poll();
    // A server on this machine is asked from kept storage; any other through the general road.
    if (api->aim_repeat(*_poll_get, POLL_PATH) && tree()->service<eng::HttpService>().start(*_poll_get, this)) {
        // Stays set until `_take_poll_reply` clears it, which is why the reply handler does so
        // first, before any of its early returns.
        _poll_in_flight = true;
        return;
    }
    // The qualified name is needed because this class's own `start()` hides the base's function
    // that runs a task.
    eng::Node::start(_poll_task());
}

eng::Task WorldAnnounce::_poll_task() {
    // Set before the first suspension, so a timer that runs out while the request is waiting can't
    // start a second one.
    _poll_in_flight = true;
    const eng::Dict reply = co_await server_api(tree())->request("GET", POLL_PATH);
    _poll_in_flight = false;
    _take_reply(reply);
}

void WorldAnnounce::_take_reply(const eng::Dict& reply) {
    // A refused reply only sets the pace of the next poll; notices already queued stay. A good
    // reply without an "items" array counts as a success that brings nothing.
    _last_poll_ok = eng::flag(reply, "ok");
    if (!_last_poll_ok) return;
    if (const eng::Var* items = reply.find("items"); items && items->is_array()) ingest_server_items(items->as_array());
}

void WorldAnnounce::_take_poll_reply() {
    _poll_in_flight = false;
    ServerAPI* api = server_api(is_inside_tree() ? tree() : nullptr);
    eng::Dict whole;
    // A missing server API is treated like a failed request.
    const ServerAPI::Heard heard = api ? api->hear(*_poll_get, *_poll_reader, whole) : ServerAPI::Heard::Failed;
    if (heard == ServerAPI::Heard::Failed) {
        _last_poll_ok = false;
        return;
    }
    if (heard == ServerAPI::Heard::ReadWhole) {
        _take_reply(whole);
        return;
    }
    const eng::json::View reply = _poll_reader->root();
    _last_poll_ok = reply.member("ok").truthy();
    if (!_last_poll_ok) return;
    const eng::json::View items = reply.member("items");
    // Only -1 goes on to the full parse; 0 is a proper result, meaning that nothing in the reply
    // was new.
    if (!items.is(eng::json::View::Kind::Array) || _ingest_kept_items(items) >= 0) return;
    // An item with a list or an object in it: read as the general road reads it.
    const eng::Var parsed = eng::json::parse_or_null(_poll_get->body());
    if (parsed.is_dict()) _take_reply(parsed.as_dict());
}

}  // namespace game
