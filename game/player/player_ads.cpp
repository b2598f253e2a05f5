// Every rewarded-ad offer runs through one flow here (the revive cooldown "clear_cd", the
// backpack slot "unlock_slot", the daily dungeon's refresh "daily_refresh", the town
// store's slot "expand_store", the swap top-up "char_swap" and the passive slot
// "unlock_passive_slot"): one flow at a time, given up after 15 s without a video,
// rewarded only for a video watched to the end; and the VIP test that skips the ad.

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/ui/button.h"
#include "game/inventory/player_panels.h"
#include "game/quests/daily_system.h"
#include "game/store_platform/anti_addiction.h"
#include "game/store_platform/store_plugin.h"
#include "game/store_platform/taptap_sdk.h"
#include "game/store_platform/time_capsule.h"
#include "game/player/player.h"
#include "game/town/build_state.h"

namespace game {

// Either source is enough: the player's own vip flag or an SVIP held through the time capsule. The
// request methods below ask this before starting an ad and grant directly when it holds.
bool Player::is_vip_active() const { return vip || time_capsule::has_svip(); }

// A player outside the scene tree has no tree to hand over, so the lookup gets null rather than a
// call to tree() on a detached node.
TapTapSDK* Player::_ttsdk() const { return taptap_sdk(is_inside_tree() ? tree() : nullptr); }

// Callers test the returned pointer each time they need it and do not keep it; null means that ads
// cannot be shown here.
StorePlugin* Player::_ttplug() const { return store_plugin(is_inside_tree() ? tree() : nullptr); }

void Player::request_unlock_ad_slot() {
    // The count is checked before the VIP test, so neither a VIP nor an ad viewer is sent on when
    // no locked slot is left.
    if (locked_ad_slot_count() <= 0) {
        _show_toast("锁定格已全部解锁");
        return;
    }
    if (is_vip_active()) {
        // The toast depends on the unlock succeeding, and it reads ad_slots_unlocked afterwards,
        // so the number shown already includes the new slot.
        if (unlock_ad_slot())
            _show_toast(eng::format("VIP 特权：已直接领取背包格（%d/%d）", ad_slots_unlocked, AD_LOCKED_SLOTS));
        return;
    }
    begin_ad_flow("unlock_slot", AD_UNLOCK_SLOT_SPACE_ID(), AD_UNLOCK_SLOT_REWARD_NAME, AD_UNLOCK_SLOT_REWARD_AMOUNT,
                  "未成年人暂不开放广告解锁");
}

void Player::_on_ad_clear_cd_pressed() {
    // A press does nothing while another flow runs or once the cooldown has run out, so no ad is
    // spent on a revive that is already available.
    if (!_ad_flow.empty() || _revive_in_place_cd <= 0.0) return;
    if (is_vip_active()) {
        _clear_revive_cooldown();
        _show_toast("VIP 特权：已直接清除复活冷却");
        return;
    }
    StorePlugin* plugin = _ttplug();
    if (!plugin) {
        _show_toast("广告功能仅安卓端可用");
        return;
    }
    _start_ad_flow("clear_cd", AD_CLEAR_CD_SPACE_ID(), AD_CLEAR_CD_REWARD_NAME, AD_CLEAR_CD_REWARD_AMOUNT);
}

void Player::request_daily_dungeon_refresh_ad() {
    // Tested ahead of the VIP branch as well, because a refresh with nothing to refresh would be
    // wasted on either path.
    if (!daily_system::can_refresh_ad()) {
        _show_toast("今日已无可刷新的副本次数");
        return;
    }
    if (is_vip_active()) {
        _grant_daily_refresh();
        _show_toast("VIP 特权：已直接刷新每日副本次数");
        return;
    }
    begin_ad_flow("daily_refresh", AD_DUNGEON_REFRESH_SPACE_ID(), AD_DUNGEON_REFRESH_REWARD_NAME,
                  AD_DUNGEON_REFRESH_REWARD_AMOUNT, "未成年人暂不开放广告刷新");
}

void Player::request_expand_store_ad() {
    BuildState& town = build_state_ref::get_state(is_inside_tree() ? tree() : nullptr);
    if (town.town_store_ad_extra >= BuildState::TOWN_STORE_AD_SLOTS) {
        _show_toast("城邦仓库已扩至最大容量");
        return;
    }
    if (is_vip_active()) {
        // Saving and the toast both hang on expand_store_ad() returning true; a refused expansion
        // changes nothing on disk and stays silent.
        if (town.expand_store_ad()) {
            save_now();
            _show_toast(eng::format("VIP 特权：已直接扩容城邦仓库（%d/%d）", town.town_store_ad_extra,
                                    BuildState::TOWN_STORE_AD_SLOTS));
        }
        return;
    }
    begin_ad_flow("expand_store", AD_STORE_EXPAND_SPACE_ID(), AD_STORE_EXPAND_REWARD_NAME, AD_STORE_EXPAND_REWARD_AMOUNT,
                  "未成年人暂不开放广告扩容");
}

// Shared by the VIP shortcut and the finished ad. Both the cooldown and the last shown value are
// reset before the button is updated, so the update works from the cleared state.
void Player::_clear_revive_cooldown() {
    _revive_in_place_cd = 0.0;
    _revive_cd_shown = -1;
    _update_revive_btn();
}

void Player::_grant_daily_refresh() {
    daily_system::refresh_dungeon();
    // The view may not exist or may be of another type; the cast then gives null and only the data
    // is refreshed. An existing view is reopened after the refresh so that it is built from the
    // new counts.
    if (auto* daily = dynamic_cast<DailyDungeonView*>(_daily_dungeon_ui.get())) daily->open_daily();
}

// Returns true only when a load was started, which says nothing yet about a reward; that is
// decided in _on_ad_closed. The refusals for a minor, a lacking plugin and an empty space id each
// explain themselves with a toast.
bool Player::begin_ad_flow(const std::string& flow, const std::string& space_id, const char* reward_name,
                           const char* reward_amount, const char* minor_refusal) {
    if (anti_addiction::is_minor()) {
        _show_toast(minor_refusal);
        return false;
    }
    if (!_ttplug()) {
        _show_toast("广告功能仅安卓端可用");
        return false;
    }
    if (space_id.empty()) {
        _show_toast("广告推广位未配置");
        return false;
    }
    // One flow at a time; a second request waits its turn by doing nothing.
    if (!_ad_flow.empty()) return false;
    _start_ad_flow(flow, space_id, reward_name, reward_amount);
    return true;
}

// Overwrites _ad_flow without looking, so callers must have checked that it is empty, as both
// begin_ad_flow and _on_ad_clear_cd_pressed do.
void Player::_start_ad_flow(const std::string& flow, const std::string& space_id, const char* reward_name,
                            const char* reward_amount) {
    // Set before anything else because the ad callbacks ignore events while _ad_flow is empty.
    // With the name and the timer in place before the load request, even an immediate answer from
    // the plugin finds a complete flow.
    _ad_flow = flow;
    if (flow == "clear_cd") _set_ad_btn_loading();
    if (flow == "char_swap") _refresh_char_swap_ui();
    _start_ad_load_timer();
    if (StorePlugin* plugin = _ttplug()) plugin->ad_load_reward_video(space_id, reward_name, reward_amount, "");
}

void Player::_set_ad_btn_loading() {
    // The button is looked up on each use, and a missing one is skipped, so the flow does not
    // depend on the revive panel being there.
    if (auto* button = dynamic_cast<eng::ui::Button*>(_ad_clear_cd_btn.get())) {
        button->set_text("广告加载中…");
        button->set_disabled(true);
    }
}

void Player::_start_ad_load_timer() {
    // Drops any earlier timer first, so that an old countdown cannot end the new flow.
    if (eng::Timer* old = _ad_load_timer.get()) old->queue_free();
    auto* timer = make_child<eng::Timer>("AdLoadTimer");
    // One shot, since a single expiry ends the flow and there is nothing to repeat.
    timer->one_shot = true;
    timer->wait_time = AD_LOAD_TIMEOUT_SEC;
    timer->timeout.connect([this] { _on_ad_load_timeout(); }, this);
    timer->start();
    _ad_load_timer = timer;
}

void Player::_on_ad_cached(const std::string&) {
    if (_ad_flow.empty()) return;
    // The limit covers loading only. Without this stop, a video longer than the time left would
    // have its flow ended during playback, and _on_ad_closed would then find no flow to reward.
    if (eng::Timer* timer = _ad_load_timer.get()) timer->stop();
    if (StorePlugin* plugin = _ttplug()) plugin->ad_show_reward_video();
}

void Player::_on_ad_closed(int code, const std::string&) {
    if (_ad_flow.empty()) return;
    // A copy is needed because _end_ad_flow clears _ad_flow. Ending the flow before granting also
    // means a repeated close event returns at the guard above, so one video pays once.
    const std::string flow = _ad_flow;
    _end_ad_flow();
    // Only code 0 counts as watched to the end; with any other value the flow is already closed
    // and the player can start again.
    if (code != 0) {
        _show_toast("广告未看完，奖励未发放");
        return;
    }
    if (flow == "clear_cd") {
        _clear_revive_cooldown();
        _show_toast("已通过广告清除复活冷却");
    } else if (flow == "daily_refresh") {
        _grant_daily_refresh();
        _show_toast("已通过广告刷新每日副本次数");
    } else if (flow == "expand_store") {
        // The town state is fetched again here, as the request method's reference is long out of
        // scope when the video closes.
        BuildState& town = build_state_ref::get_state(is_inside_tree() ? tree() : nullptr);
        if (town.expand_store_ad()) {
            save_now();
            _show_toast(eng::format("已通过广告扩容城邦仓库（%d/%d）", town.town_store_ad_extra,
                                    BuildState::TOWN_STORE_AD_SLOTS));
        }
    } else if (flow == "char_swap") {
        _grant_char_swap_ad();
        _show_toast("已通过广告补充 1 次交换机会");
    } else if (flow == "unlock_slot") {
        if (unlock_ad_slot())
            _show_toast(eng::format("已通过广告解锁背包格（%d/%d）", ad_slots_unlocked, AD_LOCKED_SLOTS));
    } else if (flow == "unlock_passive_slot") {
        if (unlock_passive_ad_slot())
            _show_toast(eng::format("已通过广告解锁被动技能格（%d/%d）", passive_ad_unlocked, PASSIVE_AD_SLOTS));
    }
}

void Player::_on_ad_error(int, const std::string&) {
    if (_ad_flow.empty()) return;
    _end_ad_flow();
    _show_toast("广告加载失败，请稍后再试");
}

void Player::_on_ad_load_timeout() {
    if (_ad_flow.empty()) return;
    _end_ad_flow();
    _show_toast("广告加载超时，请稍后再试");
}

// The common exit for close, error and timeout. It undoes what _start_ad_flow set up: the timer,
// the flow name and the waiting state of the button.
void Player::_end_ad_flow() {
    // queue_free defers the deletion, which matters when this runs from the timer's own timeout
    // signal.
    if (eng::Timer* timer = _ad_load_timer.get()) timer->queue_free();
    _ad_load_timer.reset();
    // Kept for the comparisons below, while _ad_flow itself is emptied first so that
    // _refresh_char_swap_ui already sees no flow running.
    const std::string flow = _ad_flow;
    _ad_flow.clear();
    if (flow == "clear_cd") {
        if (auto* button = dynamic_cast<eng::ui::Button*>(_ad_clear_cd_btn.get())) {
            button->set_text("看广告清除冷却");
            button->set_disabled(false);
        }
    }
    if (flow == "char_swap") _refresh_char_swap_ui();
}

}  // namespace game
