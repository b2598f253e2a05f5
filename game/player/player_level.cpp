// Levels and experience: growth per level, the level-up with its effect, toast and
// reports, the getters the screens read, the common HUD refresh, and the minors'
// play-time tick of the frame step.

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/label.h"
#include "game/combat/level_system.h"
#include "game/effects/level_up_effect.h"
#include "game/player/player.h"
#include "game/player/player_hud.h"
#include "game/store_platform/anti_addiction.h"
#include "game/store_platform/taptap_sdk.h"

namespace game {

namespace {

enum class Shown { Plain, Percent, PerSecond };
struct GrowthLabel {
    std::string_view key;
    std::string_view label;
    Shown shown;
};
/// The growth summary lists these keys in this order; other keys are not listed.
constexpr std::array<GrowthLabel, 17> GROWTH_LABELS = {{
    {"attack", "攻击", Shown::Plain},
    {"defense", "防御", Shown::Plain},
    {"hp", "血量", Shown::Plain},
    {"mana", "魔法", Shown::Plain},
    {"magic_attack", "魔攻", Shown::Plain},
    {"magic_resist", "魔抗", Shown::Plain},
    {"crit", "暴击", Shown::Percent},
    {"crit_damage", "爆伤", Shown::Percent},
    {"crit_resist", "暴抗", Shown::Percent},
    {"crit_reduce", "暴减", Shown::Percent},
    {"speed", "移速", Shown::Plain},
    {"melee_range", "攻击距离", Shown::Plain},
    {"range", "射程", Shown::Plain},
    {"lifesteal", "吸血", Shown::Percent},
    {"thorns", "反伤", Shown::Percent},
    {"hp_regen", "回血", Shown::PerSecond},
    {"attack_speed", "攻速", Shown::Percent},
}};

/// At most one decimal and no trailing zeros: 5 → "5", 2.5 → "2.5".
std::string short_number(double value) {
    std::string text = eng::format("%.1f", value);
    if (text.ends_with(".0")) text.resize(text.size() - 2);
    // Tested after the trim: -0.04 prints as "-0.0", is cut to "-0" and ends as "0".
    if (text == "-0") text = "0";
    return text;
}

// Seconds left at which each warning fires: above LOW and up to HIGH, so from 900 down to just
// over 880 for the first. The 20-second band leaves room for uneven ticks, yet a session that
// starts with 600 seconds left gets no 15-minute notice.
constexpr double WARN_15_HIGH = 900.0, WARN_15_LOW = 880.0;
constexpr double WARN_5_HIGH = 300.0, WARN_5_LOW = 280.0;

}  // namespace

void Player::_refresh_growth() { _growth_stats = level_system::growth_for_levels("player", 1, level, _growth_override); }

// Ignored when dead, at the level cap or for a non-positive amount; otherwise experience is banked
// and spent level by level. With needs of 100 and then 150, a bank of 270 buys two levels and
// leaves 20.
void Player::gain_exp(int64_t amount) {
    if (amount <= 0 || _dead || level >= level_system::max_level()) return;

    // A reward of any size cannot wrap the counter.
    _exp = amount > std::numeric_limits<int64_t>::max() - _exp ? std::numeric_limits<int64_t>::max() : _exp + amount;
    _log_message("exp", eng::format("获得经验 +%d", amount));

    int gained = 0;
    while (level < level_system::max_level()) {
        const int64_t need = level_system::exp_to_next(level);
        // A need of zero or less ends the loop; otherwise it would grant levels for nothing up to
        // the cap.
        if (need <= 0 || _exp < need) break;
        _exp -= need;
        ++level;
        ++gained;
        // Runs once per level, because each pass adds one level's hit points and mana.
        _apply_level_growth();
    }

    // Nothing is left to buy at the cap, so the remainder is dropped.
    if (level >= level_system::max_level()) _exp = 0;

    // However many levels were gained, the effect, log line and reports come once, with the final
    // level.
    if (gained > 0) {
        _update_name_label();
        _play_level_up_effect();
        _log_message("level", eng::format("等级提升！Lv.%d", level));
        notify_quest_reach_level();
        if (TapTapSDK* sdk = taptap_sdk(is_inside_tree() ? tree() : nullptr)) sdk->submit_player_level(level);
    }

    _update_hud();
}

void Player::_apply_level_growth() {
    // Comes first so that maximums drawing on the growth stats already count the new level. At 80
    // of 100 with a growth of 20, hit points become 100 of 120: a raise, not a full refill.
    _refresh_growth();
    const eng::Dict per = level_system::growth_for("player", _growth_override);
    _hp = std::min(_total_max_hp(), _hp + eng::num(per, "hp"));
    _mana = std::min(_total_max_mana(), _mana + eng::num(per, "mana"));
}

void Player::_play_level_up_effect() {
    level_up_effect::spawn_level_up_effect(eng::NodeRef<eng::Node3D>(this), level, LEVEL_UP_EFFECT_HEIGHT);
    // The summary covers one level's growth even after a jump of several.
    _show_toast(eng::format("等级提升！Lv.%d（每级 %s）", level, _growth_summary()));
}

std::string Player::_growth_summary() const {
    const eng::Dict per = level_system::growth_for("player", _growth_override);
    std::string summary;
    for (const GrowthLabel& row : GROWTH_LABELS) {
        const double v = eng::num(per, eng::Var(row.key));
        // Near-zero growth is left out; a crit growth of 0.01 passes and shows as 暴击+1.0%.
        if (std::abs(v) < 0.0001) continue;
        std::string piece;
        switch (row.shown) {
            case Shown::Plain: piece = eng::format("%s+%s", row.label, short_number(v)); break;
            case Shown::Percent: piece = eng::format("%s+%.1f%%", row.label, v * 100.0); break;
            case Shown::PerSecond: piece = eng::format("%s+%.2f/秒", row.label, v); break;
        }
        if (!summary.empty()) summary += ' ';
        summary += piece;
    }
    return summary;
}

int64_t Player::get_exp_to_next() const {
    return level >= level_system::max_level() ? 0 : level_system::exp_to_next(level);
}

double Player::get_exp_ratio() const {
    const int64_t need = get_exp_to_next();
    // At the cap get_exp_to_next gives 0, so the ratio reads full and the division never sees
    // zero.
    if (need <= 0) return 1.0;
    return std::clamp(double(_exp) / double(need), 0.0, 1.0);
}

void Player::_update_hud() {
    _update_hp_label();
    if (auto* bars = dynamic_cast<StatusBarsView*>(_hud_bars.get())) bars->refresh();
}

// ---- the minors' play-time tick ----------------------------------------------------------------

void Player::_tick_anti_addiction(double delta) {
    const eng::SceneTree* running = is_inside_tree() ? tree() : nullptr;
    anti_addiction::tick(running, delta);

    _compliance_recheck_timer -= delta;
    if (_compliance_recheck_timer <= 0.0) {
        // Restarted in full, also when nobody is logged in, so one long frame causes a single
        // recheck and not a burst.
        _compliance_recheck_timer = COMPLIANCE_RECHECK_SEC;
        TapTapSDK* sdk = taptap_sdk(running);
        if (sdk && sdk->is_logged_in()) {
            sdk->recheck_compliance();
            sdk->query_compliance_info();
        }
    }

    eng::ui::Label* label = _minor_timer_label.get();
    if (!anti_addiction::is_minor()) {
        if (label) label->hide();
        return;
    }
    if (!label) return;

    label->show();
    const double rem = anti_addiction::remaining_sec();
    // Rounded up, so 61 seconds show 2 minutes and the last second still shows 1; 0 appears only
    // once time is up.
    const int64_t minutes = rem <= 0.0 ? 0 : int64_t(std::ceil(rem / 60.0));
    label->set_text(eng::format("今日剩余 %d 分", minutes));

    if (rem > WARN_15_LOW && rem <= WARN_15_HIGH && !_warned_15) {
        _warned_15 = true;
        _show_toast("您今日剩余游戏时间约 15 分钟，请注意休息。");
    }
    if (rem > WARN_5_LOW && rem <= WARN_5_HIGH && !_warned_5) {
        _warned_5 = true;
        _show_toast("您今日剩余游戏时间约 5 分钟，请注意休息。");
    }
    if (rem <= 0.0 && !_minor_kicked) {
        // Set before the calls so that the ticks that follow do not quit and kick again.
        _minor_kicked = true;
        anti_addiction::on_blocked_quit(running);
        _kick_to_main_menu("防沉迷：今日可玩时间已结束");
    }
}

}  // namespace game
