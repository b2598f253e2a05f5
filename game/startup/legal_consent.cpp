#include "game/startup/legal_consent.h"

#include "engine/core/files.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/var.h"

namespace game::legal_consent {

bool _consent_agreed() {
    auto bytes = eng::files::read_file(eng::paths::resolve(CONSENT_PATH));
    if (!bytes) return false;
    eng::Var parsed = eng::json::parse_or_null(*bytes);
    if (!parsed.is_dict()) return false;
    // Only the boolean the game writes counts: a damaged file asks again rather
    // than taking "false" or 1 as the player's agreement.
    return eng::flag_true_only(parsed.as_dict(), "agreed");
}

bool write_consent(std::string_view version) {
    eng::Dict record{{"agreed", true}, {"version", std::string(version)}};
    std::string path = eng::paths::resolve(CONSENT_PATH);
    std::string error;
    if (path.empty() || !eng::files::write_atomic(path, eng::json::print(record), &error)) {
        eng::log::warning("[MainMenu] 无法写入同意记录: " + path + " " + error);
        return false;
    }
    return true;
}

bool revoke() {
    std::string path = eng::paths::resolve(CONSENT_PATH);
    eng::files::remove(path);
    return !eng::files::exists(path);
}

}  // namespace game::legal_consent
