#pragma once
// Background warm-up while the main menu is on screen: scenes, models and textures
// are loaded ahead of their first use, so the ordinary load later completes at once.
// Critical paths (what the first scene needs) go before extra ones (icons), at most
// two loads run at a time, and the big data tables are parsed once per run.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/task.h"
#include "engine/core/var.h"

namespace eng {
class ResourceLoader;
}

namespace game::warmup {

constexpr int MAX_CONCURRENT = 2;
/// The fixed screen textures, in this order.
constexpr std::array<std::string_view, 5> UI_TEXTURE_PATHS = {
    "asserts/UI/bag.png", "asserts/UI/egg.png", "asserts/UI/parchment-checklist-001@512.png",
    "asserts/UI/skill.png", "asserts/UI/tiny-bookshelf-001.png",
};
/// The codex picture of a character type, by its type id.
constexpr std::string_view CODEX_MONSTER_PICTURE = "asserts/codex/monsters/%s.png";

/// The longest the continue waits for critical resources, so a load that never
/// answers cannot hold the player at the menu.
constexpr int64_t CRITICAL_WAIT_LIMIT_MS = 20000;
/// How long the continue then waits for the rest of the queue.
constexpr int64_t EXTRA_WAIT_LIMIT_MS = 2000;

/// Queues paths (texts) once each: empty ones, ones already loaded, queued or active, and
/// ones with nothing behind them are skipped. A path waiting as extra stays extra.
void add(const eng::Array& paths, bool extra = false);
void add(const std::vector<std::string>& paths, bool extra = false);
/// Starts loads up to MAX_CONCURRENT (critical first) and collects finished ones; once per frame.
void pump();
/// Either queue holds a path or a load is active.
bool is_busy();
/// The critical queue holds a path or an active load is critical; extra work alone never counts.
bool is_critical_busy();
/// `queued`, `queued_extra`, `active`, `done` and `failed`.
eng::Dict stats();
/// Parses the static data tables once per run, in this order: character types, equipment,
/// skills, equipment sets, pet types, shop, quests; later calls do nothing.
void warm_static_data();
/// The icon paths the game's screens will ask for (may hold duplicates).
std::vector<std::string> warm_ui_texture_paths();

/// How the continue's wait ended.
struct WaitResult {
    bool critical_timed_out = false;
    int64_t waited_ms = 0;
};
/// The continue's wait, frame by frame: until no critical work is left (at most
/// CRITICAL_WAIT_LIMIT_MS), then while anything is left (at most EXTRA_WAIT_LIMIT_MS).
/// Critical loads still running when the limit is reached are given up on: they keep
/// loading and are counted when they answer, but they free their slots for the queue
/// and no longer count as critical or busy, so a later wait does not sit them out again.
/// @note Only waits; the main menu keeps pumping the queue every frame.
eng::Task wait_until_ready(WaitResult* result = nullptr);

/// The type hint a path is requested with: scenes and .glb models load as scenes, images as textures.
std::string type_hint(std::string_view path);

/// The loader the queue uses (null: the game's); tests hold loads back with their own.
void set_loader(eng::ResourceLoader* loader);
/// Empties the queues and counts and forgets the static warm-up (tests and the bench).
void reset();

}  // namespace game::warmup
