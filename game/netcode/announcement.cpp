#include "game/netcode/announcement.h"

#include "engine/core/files.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/var.h"
#include "game/base/save_system.h"

namespace game::announcement {

namespace {

bool pending_auto_show = false;

}  // namespace

std::string seen_version() {
    auto bytes = eng::files::read_file(eng::paths::resolve(SEEN_PATH));
    if (!bytes) return {};
    eng::Var parsed = eng::json::parse_or_null(*bytes);
    if (!parsed.is_dict()) return {};
    return eng::text(parsed.as_dict(), "version");
}

void mark_seen(std::string_view version) {
    std::string v = version.empty() ? save_system::app_version() : std::string(version);
    std::string path = eng::paths::resolve(SEEN_PATH);
    if (path.empty() || !eng::files::write_atomic(path, eng::json::print(eng::Dict{{"version", v}})))
        eng::log::warning("[Announcement] 无法写入已读记录: " + path);
}

bool should_auto_show() {
    std::string seen = seen_version();
    if (seen.empty()) return SHOW_ON_FRESH_INSTALL;
    return seen != save_system::app_version();
}

void prepare_auto_show() {
    std::string seen = seen_version();
    std::string current = save_system::app_version();
    if (seen == current) {
        pending_auto_show = false;
        return;
    }
    // Recorded before anything is shown, so a game that stops while the notice is up does not show it again.
    mark_seen(current);
    pending_auto_show = !seen.empty() || SHOW_ON_FRESH_INSTALL;
}

bool consume_pending() {
    if (!pending_auto_show) return false;
    pending_auto_show = false;
    return true;
}

void reset() { pending_auto_show = false; }

}  // namespace game::announcement
