// The rewarded-ad flows the body runs itself (the swap top-up "char_swap", the passive
// slot "unlock_passive_slot" and the backpack slot "unlock_slot"): one flow at a time, given up after 15 s without a video,
// rewarded only for a video watched to the end; and the VIP test that skips the ad.

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "game/store_platform/anti_addiction.h"
#include "game/store_platform/store_plugin.h"
#include "game/store_platform/taptap_sdk.h"
#include "game/store_platform/time_capsule.h"
#include "game/player/player.h"

namespace game {

bool Player::is_vip_active() const { return vip || time_capsule::has_svip(); }

TapTapSDK* Player::_ttsdk() const { return taptap_sdk(is_inside_tree() ? tree() : nullptr); }

StorePlugin* Player::_ttplug() const { return store_plugin(is_inside_tree() ? tree() : nullptr); }

void Player::request_unlock_ad_slot() {
    if (locked_ad_slot_count() <= 0) {
        _show_toast("锁定格已全部解锁");
        return;
    }
    if (is_vip_active()) {
        if (unlock_ad_slot())
            _show_toast(eng::format("VIP 特权：已直接领取背包格（%d/%d）", ad_slots_unlocked, AD_LOCKED_SLOTS));
        return;
    }
    begin_ad_flow("unlock_slot", AD_UNLOCK_SLOT_SPACE_ID(), AD_UNLOCK_SLOT_REWARD_NAME, AD_UNLOCK_SLOT_REWARD_AMOUNT,
                  "未成年人暂不开放广告解锁");
}

bool Player::begin_ad_flow(const std::string& flow, const std::string& space_id, const char* reward_name,
                           const char* reward_amount, const char* minor_refusal) {
    if (anti_addiction::is_minor()) {
        _show_toast(minor_refusal);
        return false;
    }
    StorePlugin* plugin = _ttplug();
    if (!plugin) {
        _show_toast("广告功能仅安卓端可用");
        return false;
    }
    if (space_id.empty()) {
        _show_toast("广告推广位未配置");
        return false;
    }
    // One flow at a time; a second request waits its turn by doing nothing.
    if (!_ad_flow.empty()) return false;

    _ad_flow = flow;
    if (flow == "char_swap") _refresh_char_swap_ui();
    _start_ad_load_timer();
    plugin->ad_load_reward_video(space_id, reward_name, reward_amount, "");
    return true;
}

void Player::_start_ad_load_timer() {
    if (eng::Timer* old = _ad_load_timer.get()) old->queue_free();
    auto* timer = make_child<eng::Timer>("AdLoadTimer");
    timer->one_shot = true;
    timer->wait_time = AD_LOAD_TIMEOUT_SEC;
    timer->timeout.connect([this] { _on_ad_load_timeout(); }, this);
    timer->start();
    _ad_load_timer = timer;
}

void Player::_on_ad_cached(const std::string&) {
    if (_ad_flow.empty()) return;
    if (eng::Timer* timer = _ad_load_timer.get()) timer->stop();
    if (StorePlugin* plugin = _ttplug()) plugin->ad_show_reward_video();
}

void Player::_on_ad_closed(int code, const std::string&) {
    if (_ad_flow.empty()) return;
    const std::string flow = _ad_flow;
    _end_ad_flow();
    if (code != 0) {
        _show_toast("广告未看完，奖励未发放");
        return;
    }
    if (flow == "char_swap") {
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

void Player::_end_ad_flow() {
    if (eng::Timer* timer = _ad_load_timer.get()) timer->queue_free();
    _ad_load_timer.reset();
    const std::string flow = _ad_flow;
    _ad_flow.clear();
    if (flow == "char_swap") _refresh_char_swap_ui();
}

}  // namespace game
