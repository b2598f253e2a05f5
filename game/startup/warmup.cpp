#include "game/startup/warmup.h"

#include <algorithm>
#include <deque>
#include <unordered_set>

#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/resource_loader.h"
#include "game/combat/skill_db.h"
#include "game/items/item_db.h"
#include "game/items/set_db.h"
#include "game/items/shop_system.h"
#include "game/npc/npc_config.h"
#include "game/pets/pet_db.h"
#include "game/quests/quest_system.h"

namespace game::warmup {

namespace {

struct Active {
    std::string path;
    bool critical;
};

std::deque<std::string> g_critical;
std::deque<std::string> g_extra;
std::vector<Active> g_active;
// Loads the continue stopped waiting for: still polled, so a late answer is counted,
// but they hold no slot and are no longer critical.
std::vector<std::string> g_given_up;
std::unordered_set<std::string> g_loaded_once;
int64_t g_done = 0;
int64_t g_failed = 0;
bool g_static_done = false;
eng::ResourceLoader* g_loader = nullptr;

eng::ResourceLoader& loader() { return g_loader ? *g_loader : eng::resources(); }

bool queued_or_active(const std::string& path) {
    auto in = [&](const std::deque<std::string>& q) { return std::find(q.begin(), q.end(), path) != q.end(); };
    if (in(g_critical) || in(g_extra)) return true;
    if (std::find(g_given_up.begin(), g_given_up.end(), path) != g_given_up.end()) return true;
    return std::any_of(g_active.begin(), g_active.end(), [&](const Active& a) { return a.path == path; });
}

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

void add_one(const std::string& path, bool extra) {
    if (path.empty() || g_loaded_once.count(path) || queued_or_active(path)) return;
    if (!loader().exists(path)) return;
    (extra ? g_extra : g_critical).push_back(path);
}

void icons_of(const eng::Dict& table, std::vector<std::string>& out) {
    for (const auto& [key, entry] : table) {
        std::string icon = eng::text(entry.as_dict(), "icon");
        if (!icon.empty()) out.push_back(std::move(icon));
    }
}

// Counts a finished load; false while it is still loading.
bool collect(eng::ResourceLoader& res, const std::string& path) {
    eng::LoadStatus status = res.load_threaded_get_status(path);
    if (status == eng::LoadStatus::InProgress) return false;
    if (status == eng::LoadStatus::Loaded) {
        ++g_done;
        g_loaded_once.insert(path);
    } else {
        // Failed, or refused at the request: not marked loaded, so a later add may retry it.
        ++g_failed;
        eng::log::warning("[Warmup] 预热失败: " + path);
    }
    return true;
}

// The continue gave up on the critical loads still running: they free their slots for
// the queue and stop counting as critical, so the next wait does not sit them out again.
// They also keep the loader's workers busy, so the loader gets one more worker for
// each until it answers.
void give_up_critical_loads() {
    int freed = 0;
    for (auto it = g_active.begin(); it != g_active.end();) {
        if (it->critical) {
            g_given_up.push_back(std::move(it->path));
            it = g_active.erase(it);
            ++freed;
        } else {
            ++it;
        }
    }
    if (freed > 0) loader().set_max_concurrent(loader().max_concurrent() + freed);
}

}  // namespace

std::string type_hint(std::string_view path) {
    if (ends_with(path, ".glb") || path.starts_with("scenes/") || ends_with(path, ".tscn")) return "PackedScene";
    if (ends_with(path, ".png") || ends_with(path, ".jpg") || ends_with(path, ".webp")) return "Texture2D";
    return {};
}

void add(const eng::Array& paths, bool extra) {
    for (const eng::Var& p : paths) add_one(p.as_text(), extra);
}

void add(const std::vector<std::string>& paths, bool extra) {
    for (const std::string& p : paths) add_one(p, extra);
}

void pump() {
    eng::ResourceLoader& res = loader();

    while (int(g_active.size()) < MAX_CONCURRENT && !(g_critical.empty() && g_extra.empty())) {
        bool critical = !g_critical.empty();
        std::deque<std::string>& q = critical ? g_critical : g_extra;
        std::string path = std::move(q.front());
        q.pop_front();
        res.load_threaded_request(path, type_hint(path));
        g_active.push_back(Active{std::move(path), critical});
    }

    std::erase_if(g_active, [&](const Active& a) { return collect(res, a.path); });
    const size_t stuck = g_given_up.size();
    std::erase_if(g_given_up, [&](const std::string& path) { return collect(res, path); });
    if (g_given_up.size() < stuck) res.set_max_concurrent(res.max_concurrent() - int(stuck - g_given_up.size()));
}

bool is_busy() { return !g_critical.empty() || !g_extra.empty() || !g_active.empty(); }

bool is_critical_busy() {
    return !g_critical.empty() || std::any_of(g_active.begin(), g_active.end(), [](const Active& a) { return a.critical; });
}

eng::Dict stats() {
    eng::Dict d;
    d.set("queued", int64_t(g_critical.size()));
    d.set("queued_extra", int64_t(g_extra.size()));
    d.set("active", int64_t(g_active.size()));
    d.set("done", g_done);
    d.set("failed", g_failed);
    return d;
}

void warm_static_data() {
    if (g_static_done) return;
    g_static_done = true;
    // Each table is parsed once and kept; a table that fails is reported by its reader
    // and the next one goes on.
    npc::load_npc_config();
    item_db::load_equip_config();
    skill_db::load_skills_config();
    set_db::load_set_config();
    pet_db::load_pet_config();
    shop_system::load_config();
    quest_system::load_defs();
}

std::vector<std::string> warm_ui_texture_paths() {
    std::vector<std::string> out;
    icons_of(item_db::load_equip_config(), out);
    icons_of(skill_db::load_skills_config(), out);
    icons_of(eng::dict_of(pet_db::load_pet_config(), "types"), out);
    for (const auto& [type_id, entry] : eng::dict_of(npc::load_npc_config(), "types"))
        out.push_back(eng::format(CODEX_MONSTER_PICTURE, type_id.as_text()));
    for (std::string_view p : UI_TEXTURE_PATHS) out.emplace_back(p);
    return out;
}

eng::Task wait_until_ready(WaitResult* result) {
    const int64_t start = eng::clock::ticks_msec();
    bool timed_out = false;
    while (is_critical_busy()) {
        if (eng::clock::ticks_msec() - start >= CRITICAL_WAIT_LIMIT_MS) {
            timed_out = true;
            eng::log::warning(eng::format("[Warmup] 关键资源等待超时，仍在加载 %d 项", int(g_active.size() + g_critical.size())));
            give_up_critical_loads();
            break;
        }
        co_await eng::next_frame();
    }
    const int64_t rest = eng::clock::ticks_msec();
    while (is_busy() && eng::clock::ticks_msec() - rest < EXTRA_WAIT_LIMIT_MS) co_await eng::next_frame();
    if (result) *result = WaitResult{timed_out, eng::clock::ticks_msec() - start};
}

void set_loader(eng::ResourceLoader* l) { g_loader = l; }

void reset() {
    g_critical.clear();
    g_extra.clear();
    g_active.clear();
    g_given_up.clear();
    g_loaded_once.clear();
    g_done = 0;
    g_failed = 0;
    g_static_done = false;
}

}  // namespace game::warmup
