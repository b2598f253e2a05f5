#include "game/startup/legal_consent.h"

#include "engine/core/log.h"
#include "engine/core/var.h"
#include "game/base/state_file.h"

namespace game::legal_consent {

namespace {

state_file::Kind consent_kind() { return {std::string(CONSENT_PATH), "[MainMenu]"}; }

}  // namespace

bool _consent_agreed() {
    const eng::Var parsed = state_file::read(consent_kind()).value;
    if (!parsed.is_dict()) return false;
    // Only the boolean the game writes counts: a damaged file asks again rather
    // than taking "false" or 1 as the player's agreement.
    return eng::flag_true_only(parsed.as_dict(), "agreed");
}

bool write_consent(std::string_view version) {
    eng::Dict record{{"agreed", true}, {"version", std::string(version)}};
    std::string error;
    if (!state_file::write(consent_kind(), record, {}, eng::files::FileAccess::Keep, &error)) {
        eng::log::warning("[MainMenu] 无法写入同意记录: " + state_file::file_path(consent_kind()) + " " + error);
        return false;
    }
    return true;
}

bool revoke() { return state_file::remove(consent_kind()); }

}  // namespace game::legal_consent
