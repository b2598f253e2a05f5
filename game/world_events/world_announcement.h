#pragma once
// The world announcement queue, the shared node `WorldAnnounce`: one-line announcements
// from the event schedulers, the welcome line, the built-in local notices and the game
// server's list (polled as ServerAPI's plain GET would ask it; a server on this machine from
// kept storage, so a poll that brings nothing new makes nothing), held first-in first-out until
// the scrolling banner takes them one by one. An announcement with an id is queued at most
// once per installation while its id is among the MAX_SEEN most recent, kept in a small
// file. The queue outlives scene changes; it ignores `--script` runs on purpose (only
// SEEN_PATH and POLL_ENABLED redirect or silence it).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/core/task.h"
#include "engine/core/var.h"
#include "engine/ui/types.h"
#include "game/base/world_announcer.h"

namespace eng {
class SceneTree;
class RepeatGet;
namespace json {
class KeptReader;
class View;
}  // namespace json
}  // namespace eng

namespace game {

class WorldAnnounce : public eng::Node, public WorldAnnouncer {
public:
    static constexpr int64_t MAX_QUEUE = 20;
    static constexpr int64_t MAX_SEEN = 300;
    static constexpr double POLL_FIRST_DELAY = 5.0;
    static constexpr double POLL_INTERVAL = 60.0;
    static constexpr double POLL_INTERVAL_FAIL = 120.0;
    static constexpr std::string_view DEFAULT_COLOR_NAME = "gold";
    static constexpr std::string_view DEFAULT_SEEN_PATH = "user://world_announce_seen.json";

    // Class-level settings, for the whole process; set before the node starts.
    static std::string SEEN_PATH;
    static bool POLL_ENABLED;
    /// Built-in notices ({text, id?, color?}), seeded at start; empty as shipped.
    static eng::Array LOCAL_NOTICES;

    WorldAnnounce();
    ~WorldAnnounce() override;
    using eng::Node::start;

    /// Emitted after every successful push, with the queue length after it.
    eng::Signal<int64_t> pushed;

    /// Queues an announcement; false for an empty text or an id already seen.
    bool push(std::string_view text, std::string_view id = {},
              std::string_view color_name = DEFAULT_COLOR_NAME) override;
    /// "欢迎 %s 来到夜巡世界~", once per process.
    void push_welcome(std::string_view name, std::string_view color_name = {}) override;
    /// The oldest item ({id, text, color}); empty when the queue is empty.
    eng::Dict take_next();
    bool has_next() const { return !_queue.empty(); }
    int64_t pending_count() const { return int64_t(_queue.size()); }
    /// Empties the queue; the seen ids stay.
    void clear_queue() { _queue.clear(); }
    /// Queues a server list; how many were queued.
    int64_t ingest_server_items(const eng::Array& items);
    /// Seeds the local notices and arms the poll; once.
    void start();

    /// A colour name (trimmed, any case) as its colour; unknown or empty names are gold.
    static eng::ui::Color color_of(std::string_view name);
    /// The colour an item carries (its `color` member), or gold.
    static eng::ui::Color item_color(const eng::Dict& item);

    /// The ids recorded, oldest first.
    const std::vector<std::string>& seen_ids() const { return _seen; }
    /// Back to a process start: the welcome not yet given, no local notices (tests).
    static void reset_class_state();

    void _ready() override;
    void _process(double delta) override;

private:
    std::vector<eng::Dict> _queue;
    std::vector<std::string> _seen;
    double _poll_timer = 0.0;
    bool _poll_in_flight = false;
    bool _started = false;
    bool _last_poll_ok = true;

    // The poll's storage, made when the poll is armed and used by every poll after.
    std::unique_ptr<eng::RepeatGet> _poll_get;
    std::unique_ptr<eng::json::KeptReader> _poll_reader;
    std::string _poll_forms[3];  // an item's text, id and colour when they are no texts
    std::string _poll_key;       // "srv:" and the text, for an item without an id

    void _load_seen();
    void _save_seen();
    void _prepare_poll();
    void _poll();
    eng::Task _poll_task();
    void _take_poll_reply();
    void _take_reply(const eng::Dict& reply);
    /// Queues one server item unless its text is empty or its id was seen; one seen before
    /// makes nothing.
    bool _ingest_item(std::string_view text, std::string_view id, std::string_view color);
    /// The kept reply's items; -1 when one has a member that only the whole reply's values can show.
    int64_t _ingest_kept_items(const eng::json::View& items);
};

/// The queue registered under the tree's root, or null.
WorldAnnounce* world_announce(const eng::SceneTree* tree);

}  // namespace game
