// Rewards that do not come from play: the built-in gift codes (shipped in a data file),
// prizes of the store's gift codes, and currency and items from the game server's mailbox.
// All of it ends in one delivery that checks for room first and then hands everything out,
// or nothing.
//
// Store gifts and mailbox items are written to the gift pending file before they are
// handed out. Each gift there carries an id; the save that holds a gift's rewards records
// the id, so a recovery after a crash skips what the save already has, and the gift leaves
// the file only after that save reached the disk.

#include <cmath>
#include <limits>
#include <unordered_set>

#include "engine/core/files.h"
#include "engine/core/format.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "game/base/data_loader.h"
#include "game/base/save_system.h"
#include "game/base/state_file.h"
#include "game/inventory/player_panels.h"
#include "game/base/transfer_steps.h"
#include "game/items/item_db.h"
#include "game/netcode/server_api.h"
#include "game/netcode/server_outbox.h"
#include "game/player/player.h"
#include "game/store_platform/time_capsule.h"
#include "game/town/build_state.h"

namespace game {

namespace {

constexpr const char* CODES_FILE = "data/redeem_codes.json";
constexpr int64_t MAX_WHOLE = std::numeric_limits<int64_t>::max();

eng::Dict result(bool ok, const std::string& msg) { return eng::Dict{{"ok", ok}, {"msg", msg}}; }

/// A number from outside as a whole number, cut to 0 .. the largest one; `fallback` for anything else.
int64_t saturated_whole(const eng::Var& v, int64_t fallback) {
    if (!v.is_num()) return fallback;
    const double d = v.as_real();
    if (!std::isfinite(d)) return fallback;
    if (d <= 0.0) return 0;
    if (d >= 9.2e18) return MAX_WHOLE;
    return int64_t(d);
}

/// The reward entries of a definition that are of a known kind, with their numbers made whole.
eng::Array clean_rewards(const eng::Var& raw) {
    eng::Array out;
    for (const eng::Var& v : raw.as_array()) {
        if (!v.is_dict()) continue;
        const eng::Dict e = v.as_dict();
        const std::string kind = eng::text(e, "kind");
        if (kind == "gold") {
            out.push_back(eng::Dict{{"kind", "gold"}, {"amount", saturated_whole(e.get("amount"), 0)}});
        } else if (kind == "item") {
            const std::string type = eng::text(e, "type");
            if (type.empty()) continue;
            eng::Dict item{
                {"kind", "item"}, {"type", type}, {"count", std::max<int64_t>(1, saturated_whole(e.get("count"), 1))}};
            // An item that comes with its own stats (one taken out of server-side storage) keeps them.
            if (e.get("stats").is_dict()) item.set("stats", e.get("stats").duplicate(true));
            out.push_back(item);
        } else if (kind == "vip" || kind == "svip") {
            out.push_back(eng::Dict{{"kind", kind}});
        }
    }
    return out;
}

/// The pending file holds gifts the platform has granted: one that cannot be read is set
/// aside, never deleted, and the gifts that can still be read stay.
state_file::Kind pending_kind() {
    return {std::string(Player::TAPGIFT_PENDING_FILE), "[Player]", state_file::Shape::List, state_file::LARGE_BYTES, true};
}

/// The gifts of the pending file: [{id, rewards}]. An older file holding one bare definition
/// reads as a single gift without an id. `present`: a readable file is at its path.
std::optional<eng::Array> read_pending(bool* present) {
    const state_file::Read read = state_file::read(pending_kind());
    *present = read.value.is_array();
    if (!read.value.is_array()) return eng::Array();
    eng::Array gifts, legacy;
    for (const eng::Var& v : read.value.as_array()) {
        if (!v.is_dict()) continue;
        const eng::Dict e = v.as_dict();
        if (e.has("rewards")) {
            const eng::Array rewards = clean_rewards(e.get("rewards"));
            if (!rewards.empty()) gifts.push_back(eng::Dict{{"id", eng::text(e, "id")}, {"rewards", rewards}});
        } else if (e.has("kind")) {
            legacy.push_back(e);
        }
    }
    const eng::Array old = clean_rewards(legacy);
    if (!old.empty()) gifts.push_front(eng::Dict{{"id", ""}, {"rewards", old}});
    return gifts;
}

/// Gifts the platform granted while the pending file could not be written: they wait here
/// and go into the file with its next write.
eng::Array held_gifts;

bool has_gift(const eng::Array& gifts, const std::string& id) {
    for (const eng::Var& g : gifts)
        if (eng::text(g.as_dict(), "id") == id) return true;
    return false;
}

/// The gifts with the held ones added (those the file does not list already).
eng::Array with_held(eng::Array gifts) {
    for (const eng::Var& g : held_gifts)
        if (!has_gift(gifts, eng::text(g.as_dict(), "id"))) gifts.push_back(g);
    return gifts;
}

/// Writes the gifts (removes the file when there are none); whether that worked.
bool write_pending(const eng::Array& gifts) {
    if (gifts.empty()) return state_file::remove(pending_kind());
    return state_file::write(pending_kind(), gifts);
}

std::string new_gift_id() { return transfer_steps::new_id('g'); }

/// The first item type of the definition that the catalogue lacks, or "".
std::string first_unknown_item(const eng::Array& rewards) {
    for (const eng::Var& v : rewards) {
        const eng::Dict e = v.as_dict();
        if (eng::text(e, "kind") != "item") continue;
        const std::string type = eng::text(e, "type");
        if (item_db::get_equip_entry(type).empty()) return type;
    }
    return {};
}

/// The code tables of the shipped data file; an empty table when it is missing or broken.
eng::Dict code_table(std::string_view name) {
    const eng::Var all = DataLoader::load_json(CODES_FILE);
    return all.is_dict() ? eng::dict_of(all.as_dict(), std::string(name)) : eng::Dict();
}

std::string summary_of(const eng::Dict& e) {
    const std::string kind = eng::text(e, "kind");
    if (kind == "gold") return eng::format("金币×%d", eng::whole(e, "amount"));
    if (kind == "vip") return "VIP";
    if (kind == "svip") return "SVIP";
    const std::string type = eng::text(e, "type");
    return eng::format("%s×%d%s", item_db::get_equip_name(type), std::max<int64_t>(1, eng::whole(e, "count", 1)),
                       item_db::is_build(type) ? "（建造背包）" : "");
}

}  // namespace

// ---- the one delivery -----------------------------------------------------------------------------

eng::Dict Player::deliver_local_rewards(const eng::Array& raw) {
    const eng::Array rewards = clean_rewards(raw);
    // Room first, by the one rule every reward follows (build items go to the build bag).
    std::vector<std::string> build_types;
    eng::Array backpack_items;
    for (const eng::Var& v : rewards) {
        const eng::Dict e = v.as_dict();
        if (eng::text(e, "kind") != "item") continue;
        const std::string type = eng::text(e, "type");
        if (item_db::is_build(type)) {
            if (std::find(build_types.begin(), build_types.end(), type) == build_types.end()) build_types.push_back(type);
        } else {
            backpack_items.push_back(eng::Dict{{"type", type}, {"count", eng::whole(e, "count", 1)}});
        }
    }
    if (const std::string refusal = _backpack_room_refusal(backpack_items); !refusal.empty()) return result(false, refusal);

    BuildState& bag = build_state_ref::get_state(is_inside_tree() ? tree() : nullptr);
    int64_t new_build_types = 0;
    for (const std::string& type : build_types)
        if (bag.bag_count(type) <= 0) ++new_build_types;
    const int64_t free_room = std::max<int64_t>(0, bag.bag_capacity - bag.bag.size());
    if (new_build_types > free_room)
        return result(false, eng::format("建造背包空间不足，需要 %d 个空格", new_build_types));

    std::string summary;
    for (const eng::Var& v : rewards) {
        const eng::Dict e = v.as_dict();
        const std::string kind = eng::text(e, "kind");
        if (kind == "gold") {
            add_gold(eng::whole(e, "amount"));
        } else if (kind == "item") {
            const std::string type = eng::text(e, "type");
            const int64_t n = std::max<int64_t>(1, eng::whole(e, "count", 1));
            eng::Dict stats;
            if (e.get("stats").is_dict()) stats = eng::dict_of(e, "stats");
            else if (!item_db::is_build(type)) stats = item_db::gen_item_stats(type, 1);
            add_item_from_server(type, item_db::is_build(type) ? eng::Dict() : stats, n);
        } else if (kind == "vip") {
            vip = true;
            _update_hud();
        } else if (kind == "svip") {
            time_capsule::set_svip(true);
            _update_hud();
        }
        if (!summary.empty()) summary += "、";
        summary += summary_of(e);
    }
    return result(true, "兑换成功：" + summary);
}

// ---- built-in codes -------------------------------------------------------------------------------

std::string Player::app_version() {
    const std::string v = save_system::app_version();
    return v.empty() || v == "0.0.0" ? std::string("1.0.0") : v;
}

bool Player::_static_code_require_met(std::string_view require) const {
    if (require == "vip") return is_vip_active();
    if (require == "svip") return time_capsule::has_svip();
    return true;
}

eng::Dict Player::try_static_redeem(const std::string& input) {
    const auto first = input.find_first_not_of(" \t\r\n\v\f");
    const std::string code =
        first == std::string::npos ? std::string() : input.substr(first, input.find_last_not_of(" \t\r\n\v\f") - first + 1);
    auto answer = [](bool ok, bool recognized, const std::string& msg) {
        return eng::Dict{{"ok", ok}, {"recognized", recognized}, {"msg", msg}};
    };
    const bool used = used_static_codes.has(code);
    eng::Dict entry;
    const eng::Dict release = code_table("release");
    const eng::Dict builtin = code_table("static");
    if (!code.empty() && release.has(code)) {
        entry = eng::dict_of(release, code);
        if (eng::text(entry, "release_version") != app_version()) return answer(false, true, "该兑换码不适用于当前版本");
        if (used) return answer(false, true, "这个存档已经领过了");
    } else if (!code.empty() && builtin.has(code)) {
        entry = eng::dict_of(builtin, code);
        if (used) return answer(false, true, "这个存档已经领过了");
        const std::string require = eng::text(entry, "require");
        if (!_static_code_require_met(require))
            return answer(false, true, eng::format("该兑换码仅限 %s 用户领取", require == "svip" ? "SVIP" : "VIP"));
    } else {
        return answer(false, false, "兑换码不存在");
    }
    const eng::Dict delivered = deliver_local_rewards(eng::array_of(entry, "rewards"));
    if (!eng::flag(delivered, "ok")) return answer(false, true, eng::text(delivered, "msg"));
    used_static_codes.push_back(code);
    save_now();
    return answer(true, true, eng::text(delivered, "msg"));
}

// ---- store gifts and the pending file -------------------------------------------------------------

std::string Player::_write_tapgift_pending(const eng::Array& rewards, const std::string& given_id, bool* on_disk) {
    bool present = false;
    eng::Array gifts = with_held(read_pending(&present).value_or(eng::Array()));
    const std::string id = given_id.empty() ? new_gift_id() : given_id;
    if (on_disk) *on_disk = false;
    for (const eng::Var& g : gifts)
        if (g.is_dict() && eng::text(g.as_dict(), "id") == id) {
            if (on_disk) *on_disk = present;  // waiting already
            return id;
        }
    const eng::Dict gift{{"id", id}, {"rewards", rewards}};
    gifts.push_back(gift);
    if (write_pending(gifts)) {
        held_gifts.clear();
        if (on_disk) *on_disk = true;
        return id;
    }
    // A granted gift is never dropped: it waits in memory, and every later write of the
    // file (another gift, a delivery, a recovery) tries to put it there again.
    eng::log::error("奖励记录写入失败：" + eng::paths::resolve(TAPGIFT_PENDING_FILE));
    held_gifts.push_back(gift);
    return id;
}

void Player::_reset_held_gifts() { held_gifts.clear(); }

void Player::_clear_tapgift_pending() { eng::files::remove(eng::paths::resolve(TAPGIFT_PENDING_FILE)); }

void Player::_record_gift_id(const std::string& id) {
    if (id.empty() || delivered_gift_ids.has(id)) return;
    delivered_gift_ids.push_back(id);
    while (delivered_gift_ids.size() > DELIVERED_GIFT_IDS_KEPT) delivered_gift_ids.pop_front();
}

namespace {

/// Takes the gifts of these ids out of the pending file and out of memory (the others stay);
/// gifts still held in memory are written with the rest.
void drop_pending(const std::vector<std::string>& ids) {
    const auto dropped = [&](const eng::Var& g) {
        return std::find(ids.begin(), ids.end(), eng::text(g.as_dict(), "id")) != ids.end();
    };
    eng::Array still_held;
    for (const eng::Var& g : held_gifts)
        if (!dropped(g)) still_held.push_back(g);
    held_gifts = still_held;
    bool present = false;
    const auto gifts = read_pending(&present);
    if ((!gifts || !present) && held_gifts.empty()) return;
    eng::Array keep;
    for (const eng::Var& g : gifts.value_or(eng::Array()))
        if (!dropped(g)) keep.push_back(g);
    if (write_pending(with_held(keep))) held_gifts.clear();
}

}  // namespace

void Player::_drop_tapgift_pending(const std::string& id) { drop_pending({id}); }

eng::Dict Player::deliver_tapgift_rewards(const eng::Array& prizes) {
    eng::Array rewards;
    std::string unknown;
    for (const eng::Var& v : prizes) {
        if (!v.is_dict()) continue;
        const eng::Dict prize = v.as_dict();
        const int64_t number = saturated_whole(prize.get("number"), 0);
        if (number <= 0) continue;
        const std::string name = eng::text(prize, "name");
        if (name == TAPGIFT_GOLD_KEY) {
            rewards.push_back(eng::Dict{{"kind", "gold"}, {"amount", number}});
        } else if (name == "vip" || name == "svip") {
            rewards.push_back(eng::Dict{{"kind", name}});
        } else if (!name.empty()) {
            if (unknown.empty() && item_db::get_equip_entry(name).empty()) unknown = name;
            rewards.push_back(eng::Dict{{"kind", "item"}, {"type", name}, {"count", number}});
        }
    }
    if (rewards.empty()) return result(false, "礼包奖品为空，请联系客服");

    // The platform has granted the gift: it is kept whatever happens next.
    const std::string id = _write_tapgift_pending(rewards);
    transfer_steps::reached("pending_written");
    if (!unknown.empty()) return result(false, eng::format("未知奖品「%s」，请检查礼包后台配置", unknown));

    const eng::Dict delivered = deliver_local_rewards(rewards);
    if (!eng::flag(delivered, "ok")) {
        if (id.empty()) return result(false, eng::text(delivered, "msg"));
        return result(false, eng::text(delivered, "msg") + "，奖励已暂存，清理后重新打开兑换面板即可补发");
    }
    _record_gift_id(id);
    transfer_steps::reached("delivered");
    const bool saved = save_now();
    transfer_steps::reached("saved");
    if (saved && !id.empty()) drop_pending({id});
    transfer_steps::reached("pending_removed");
    return result(true, eng::text(delivered, "msg"));
}

eng::Dict Player::recover_tapgift_pending() {
    auto answer = [](bool ok, bool recovered, const std::string& msg) {
        return eng::Dict{{"ok", ok}, {"recovered", recovered}, {"msg", msg}};
    };
    bool present = false;
    const auto file = read_pending(&present);
    // A list with no gift the game can read: kept aside for whoever looks into it.
    if (present && file->empty()) state_file::set_aside(pending_kind(), "没有可读的礼包");
    const std::optional<eng::Array> gifts = with_held(file.value_or(eng::Array()));
    if (gifts->empty()) return answer(true, false, "");

    std::vector<std::string> done;  // delivered now or already held by this save
    std::string delivered_msgs, refused_msgs;
    bool any_delivered = false;
    for (const eng::Var& g : *gifts) {
        const eng::Dict gift = g.as_dict();
        const std::string id = eng::text(gift, "id");
        if (!id.empty() && delivered_gift_ids.has(id)) {
            done.push_back(id);
            continue;
        }
        const eng::Array rewards = eng::array_of(gift, "rewards");
        // A gift naming an item this build does not know waits for a build that does.
        if (!first_unknown_item(rewards).empty()) continue;
        const eng::Dict delivered = deliver_local_rewards(rewards);
        const std::string msg = eng::text(delivered, "msg");
        if (!eng::flag(delivered, "ok")) {
            if (!refused_msgs.empty()) refused_msgs += "；";
            refused_msgs += msg;
            continue;
        }
        any_delivered = true;
        _record_gift_id(id);
        done.push_back(id);
        if (!delivered_msgs.empty()) delivered_msgs += "；";
        delivered_msgs += msg;
    }
    transfer_steps::reached("delivered");
    bool saved = true;
    if (any_delivered) saved = save_now();
    transfer_steps::reached("saved");
    if (saved && (!done.empty() || !held_gifts.empty())) drop_pending(done);
    transfer_steps::reached("pending_removed");

    if (!any_delivered && refused_msgs.empty()) return answer(true, false, "");
    std::string msg;
    if (any_delivered) msg = "已补发上次未到账的奖励：" + delivered_msgs;
    if (!refused_msgs.empty()) {
        if (!msg.empty()) msg += "\n";
        msg += "有奖励因背包空间不足暂未补发：" + refused_msgs;
    }
    return answer(refused_msgs.empty(), true, msg);
}

// ---- items from outside ---------------------------------------------------------------------------

bool Player::add_item_from_server(const std::string& type, const eng::Dict& stats, int64_t count) {
    if (type.empty()) return false;
    if (item_db::is_build(type)) return _deliver_build_item(type, count);
    eng::Dict copy = stats.duplicate(true);
    copy.set("type", type);
    return _inventory_add(type, copy, std::max<int64_t>(1, count)) >= 0;
}

bool Player::_deliver_build_item(const std::string& type, int64_t count) {
    const int64_t amount = std::max<int64_t>(1, count);
    BuildState& bag = build_state_ref::get_state(is_inside_tree() ? tree() : nullptr);
    if (!bag.add_to_bag(type, amount)) return false;
    if (auto* hotbar = dynamic_cast<BuildHotbarView*>(_build_bag_ui.get())) hotbar->refresh();
    const std::string name = item_db::get_equip_name(type);
    _show_toast(eng::format("获得建造物 %s ×%d（已放入建造背包）", name, amount));
    _log_message("item", eng::format("获得建造物 %s ×%d", name, amount));
    return true;
}

bool Player::_build_bag_can_add(const std::string& type) const {
    const BuildState& bag = build_state_ref::get_state(is_inside_tree() ? tree() : nullptr);
    return bag.bag_count(type) > 0 || !bag.bag_is_full();
}

bool Player::has_inventory_space() const { return _find_empty_slot() >= 0; }

bool Player::can_receive_item_type(const std::string& type) const {
    return item_db::is_build(type) ? _build_bag_can_add(type) : has_inventory_space();
}

void Player::clear_inventory_slot(int64_t slot) {
    if (slot < 0 || slot >= inventory.size()) return;
    inventory[slot] = eng::Var();
    _on_inventory_changed();
}

// ---- the game server's mailbox --------------------------------------------------------------------

namespace {

/// The server answered and refused (the game server refuses with a 4xx): the call did not
/// act, so its journal entry can go. A transport failure, a server error, or a success the
/// game cannot read (a 204 with nothing in it, a body that is no answer) leaves it: the call
/// may have acted.
bool refused_for_sure(const eng::Dict& reply) {
    const int64_t status = eng::whole(reply, "_http", 0);
    const std::string error = eng::text(reply, "error");
    if (error.empty() || status < 400 || status >= 500) return false;
    // The key was sent before with another body: this attempt was turned down, but the first
    // one may have acted, so whatever it carried stays owed. Only a fault of this game sends
    // one key with two bodies, so it is said in the log.
    if (error == "idempotency_key_reused") {
        eng::log::error("[ServerOutbox] 服务器说这个操作编号已用于另一份请求，条目保留待查");
        return false;
    }
    return true;
}

bool pending_holds(const std::string& id) {
    bool present = false;
    for (const eng::Var& g : read_pending(&present).value_or(eng::Array()))
        if (g.is_dict() && eng::text(g.as_dict(), "id") == id) return true;
    return false;
}

eng::Future<eng::Dict> answered(eng::Dict d) {
    eng::Promise<eng::Dict> p;
    p.resolve(std::move(d));
    return p.future();
}

}  // namespace

bool Player::_save_holds_server_key(const std::string& key) const {
    return delivered_gift_ids.has(key) || pending_holds(key);
}

eng::Future<eng::Dict> Player::server_claim(const eng::Dict& mail) {
    if (!is_inside_tree() || !server_api(tree())) return answered(result(false, "网络异常，请稍后再试"));
    eng::Promise<eng::Dict> out;
    start(_server_claim_task(out, mail.duplicate(true)));
    return out.future();
}

void Player::_credit_server_currency(const std::string& which, int64_t amount) {
    if (which == "gold") add_gold(amount);
    else diamond = amount > MAX_WHOLE - diamond ? MAX_WHOLE : diamond + amount;
}

eng::Dict Player::_take_withdrawn_item(const eng::Dict& reply, const std::string& key) {
    auto full_bag = [](const std::string& type) {
        return result(false, item_db::is_build(type) ? "建造背包已满，先清理出空格再领取" : "背包已满，先清理出空格再领取");
    };
    const std::string type = eng::text(reply, "type");
    eng::Dict stats = eng::dict_of(reply, "stats").duplicate(true);
    if (!type.empty()) stats.set("type", type);
    const int64_t qty = std::max<int64_t>(1, saturated_whole(reply.get("qty"), 1));

    // The server has let the item go: it waits in the pending file, under the withdrawal's
    // key, until a save holds it, so neither a crash nor a bag that filled meanwhile loses it.
    bool on_disk = false;
    const std::string id = _write_tapgift_pending(
        eng::Array{eng::Dict{{"kind", "item"}, {"type", type}, {"count", qty}, {"stats", stats.duplicate(true)}}}, key,
        &on_disk);
    transfer_steps::reached("pending_written");
    // The journal lets go only once the file holds the item; one waiting in memory alone is
    // asked for again at the next log-in.
    if (on_disk) server_outbox::remove(key);
    if (type.empty() || !add_item_from_server(type, stats, qty)) {
        eng::Dict refused = full_bag(type);
        if (!id.empty()) refused.set("msg", eng::text(refused, "msg") + "，奖励已暂存，清理后重新打开兑换面板即可补发");
        return refused;
    }
    _record_gift_id(id.empty() ? key : id);
    transfer_steps::reached("delivered");
    const bool saved = save_now();
    transfer_steps::reached("saved");
    if (saved && !id.empty()) drop_pending({id});
    if (saved) server_outbox::remove(key);
    transfer_steps::reached("pending_removed");
    return result(true, eng::format("已领取 %s%s", item_db::get_equip_name(type), item_db::is_build(type) ? "（建造背包）" : ""));
}

eng::Task Player::_server_claim_task(eng::Promise<eng::Dict> out, eng::Dict mail) {
    ServerAPI* api = server_api(tree());
    const std::string mail_id = eng::text(mail, "id");
    const bool currency = eng::text(mail, "kind") == "CURRENCY";
    const std::string which = eng::text(mail, "currency");
    // Refused before the claim: a currency the game has no purse for would be claimed away.
    if (currency && which != "gold" && which != "diamond") {
        out.resolve(result(false, "暂不支持这种货币"));
        co_return;
    }
    const eng::Dict item = eng::dict_of(mail, "item");
    std::string want = eng::text(item, "type");
    if (want.empty()) want = eng::text(eng::dict_of(item, "stats"), "type");
    const std::string open_id = api->open_id();
    const std::string claim_key = eng::format("claim-%s-%s", open_id, mail_id);

    // A key the save holds has delivered its goods: the server would answer a repeat from
    // its record as a success, and the goods would arrive twice.
    const std::string uid = eng::text(item, "uid");
    const std::string withdraw_key = eng::format("withdraw-%s-%s", open_id, uid);
    if (_save_holds_server_key(claim_key) || (!currency && !uid.empty() && _save_holds_server_key(withdraw_key))) {
        out.resolve(result(false, ServerAPI::err_text("mail_not_found")));
        co_return;
    }

    if (currency) {
        const int64_t amount = saturated_whole(mail.get("amount"), 0);
        // Journalled first: the currency crosses the wire once, even if the game dies before the save.
        if (!server_outbox::record(eng::Dict{{"key", claim_key}, {"op", "claim"}, {"mail_id", mail_id},
                                             {"currency", which}, {"amount", amount}})) {
            out.resolve(result(false, "本地记录写入失败，请稍后再试"));
            co_return;
        }
        server_outbox::begin(claim_key);
        const eng::Dict claimed = co_await api->claim_mail(mail_id, claim_key);
        server_outbox::end(claim_key);
        if (!eng::text(claimed, "error").empty()) {
            if (refused_for_sure(claimed)) server_outbox::remove(claim_key);
            out.resolve(result(false, ServerAPI::err_text(eng::text(claimed, "error"))));
            co_return;
        }
        transfer_steps::reached("claim_replied");
        _credit_server_currency(which, amount);
        _record_gift_id(claim_key);
        if (save_now()) server_outbox::remove(claim_key);
        out.resolve(result(true, eng::format("已领取 %d %s", amount, which == "diamond" ? "钻石" : "金币")));
        co_return;
    }
    if (uid.empty()) {
        out.resolve(result(false, "物品数据异常"));
        co_return;
    }
    if (!can_receive_item_type(want)) {
        out.resolve(result(false, item_db::is_build(want) ? "建造背包已满，先清理出空格再领取" : "背包已满，先清理出空格再领取"));
        co_return;
    }

    // The claim only moves the item into the server's stash; the withdrawal brings it over.
    const eng::Dict claimed = co_await api->claim_mail(mail_id, claim_key);
    if (!eng::text(claimed, "error").empty()) {
        out.resolve(result(false, ServerAPI::err_text(eng::text(claimed, "error"))));
        co_return;
    }
    out.resolve(co_await withdraw_from_stash(uid));
}

// ---- the auctioneer's stash -----------------------------------------------------------------------

eng::Future<eng::Dict> Player::withdraw_from_stash(const std::string& uid) {
    if (!is_inside_tree() || !server_api(tree())) return answered(result(false, "网络异常，请稍后再试"));
    eng::Promise<eng::Dict> out;
    start(_withdraw_task(out, uid));
    return out.future();
}

eng::Task Player::_withdraw_task(eng::Promise<eng::Dict> out, std::string uid) {
    // The client is looked up again after every wait: a node is never held across frames.
    ServerAPI* api = server_api(tree());
    if (!api) {
        out.resolve(result(false, "网络异常，请稍后再试"));
        co_return;
    }
    const std::string withdraw_key = eng::format("withdraw-%s-%s", api->open_id(), uid);
    if (uid.empty() || _save_holds_server_key(withdraw_key)) {
        out.resolve(result(false, ServerAPI::err_text("item_not_found")));
        co_return;
    }
    if (!server_outbox::record(eng::Dict{{"key", withdraw_key}, {"op", "withdraw"}, {"item_uid", uid}})) {
        out.resolve(result(false, "本地记录写入失败，请稍后再试"));
        co_return;
    }
    server_outbox::begin(withdraw_key);
    eng::Future<eng::Dict> on_the_wire = api->withdraw(uid, withdraw_key);
    transfer_steps::reached("withdraw_sent");
    const eng::Dict reply = co_await on_the_wire;
    server_outbox::end(withdraw_key);
    if (!eng::text(reply, "error").empty() || (!eng::flag(reply, "ok", true) && eng::text(reply, "type").empty())) {
        if (refused_for_sure(reply)) server_outbox::remove(withdraw_key);
        eng::Dict failed = result(false, ServerAPI::err_text(ServerAPI::err_of(reply)));
        failed.set("error", ServerAPI::err_of(reply));
        out.resolve(failed);
        co_return;
    }
    eng::Dict taken = _take_withdrawn_item(reply, withdraw_key);
    taken.set("type", eng::text(reply, "type"));
    taken.set("withdrawn", true);
    out.resolve(taken);
}

eng::Future<eng::Dict> Player::deposit_to_stash(int64_t slot, const std::string& key) {
    if (!is_inside_tree() || !server_api(tree()))
        return answered(eng::Dict{{"ok", false}, {"error", "network_error"}});
    eng::Promise<eng::Dict> out;
    start(_deposit_task(out, slot, key));
    return out.future();
}

namespace {

eng::Dict local_failure(const std::string& msg) {
    return eng::Dict{{"ok", false}, {"error", "local_failure"}, {"msg", msg}};
}

/// Drops a key from the save's list of settled keys.
void forget_key(eng::Array& keys, const std::string& key) {
    while (keys.erase(eng::Var(key))) {
    }
}

}  // namespace

void Player::_give_back_deposit(const eng::Dict& entry) {
    const std::string key = eng::text(entry, "key"), type = eng::text(entry, "type");
    const eng::Dict stats = eng::dict_of(entry, "stats").duplicate(true);
    const int64_t slot = eng::whole(entry, "slot", -1);
    bool placed = false;
    if (slot >= 0 && slot < inventory.size()) {
        if (inventory[slot].is_null()) {
            eng::Dict record{{"type", type}, {"stats", stats}, {"count", int64_t(1)}};
            if (eng::flag(entry, "locked")) record.set("locked", true);
            inventory[slot] = record;
            placed = true;
        } else if (inventory[slot].is_dict() && item_db::is_stackable(type) &&
                   eng::text(inventory[slot].as_dict(), "type") == type) {
            eng::Dict record = inventory[slot].as_dict();
            record.set("count", eng::whole(record, "count", 1) + 1);
            placed = true;
        }
    }
    if (!placed) placed = _inventory_add(type, stats, 1, true) >= 0;
    // No room after all (the slot filled meanwhile): the unit waits with the undelivered gifts.
    if (!placed)
        _write_tapgift_pending(eng::Array{eng::Dict{{"kind", "item"}, {"type", type}, {"count", int64_t(1)},
                                                    {"stats", stats}}},
                               "return-" + key);
    // Forgotten before the save, so a run that dies after it does not bring the unit back twice.
    forget_key(delivered_gift_ids, key);
    _on_inventory_changed();
    transfer_steps::reached("deposit_returned");
    if (save_now()) server_outbox::remove(key);
}

eng::Task Player::_deposit_task(eng::Promise<eng::Dict> out, int64_t slot, std::string key) {
    ServerAPI* api = server_api(tree());
    const eng::Var held = slot >= 0 && slot < inventory.size() ? inventory[slot] : eng::Var();
    const std::string type = held.is_dict() ? eng::text(held.as_dict(), "type") : std::string();
    if (!api || type.empty() || key.empty()) {
        out.resolve(eng::Dict{{"ok", false}, {"error", api ? "bad_stats" : "network_error"}});
        co_return;
    }
    eng::Dict record = held.as_dict();
    const eng::Dict stats = eng::dict_of(record, "stats").duplicate(true);
    const eng::Dict entry{{"key", key},     {"op", "deposit"}, {"type", type},
                          {"stats", stats}, {"qty", int64_t(1)}, {"slot", slot},
                          {"locked", eng::flag(record, "locked")}};
    if (!server_outbox::record(entry)) {
        out.resolve(local_failure("本地记录写入失败，请稍后再试"));
        co_return;
    }

    // The unit leaves the backpack in a save before the server sees it: whatever happens to
    // the request, the item is never in the backpack and the stash at once. The save's key
    // list tells a later run that this save gave the unit up.
    const int64_t count = std::max<int64_t>(1, eng::whole(record, "count", 1));
    if (count > 1) record.set("count", count - 1);
    else inventory[slot] = eng::Var();
    _record_gift_id(key);
    _on_inventory_changed();
    transfer_steps::reached("deposit_taken");
    if (!save_now()) {
        if (count > 1) record.set("count", count);
        else inventory[slot] = record;
        forget_key(delivered_gift_ids, key);
        _on_inventory_changed();
        server_outbox::remove(key);
        out.resolve(local_failure("存档写入失败，物品未交出"));
        co_return;
    }
    transfer_steps::reached("deposit_saved");

    server_outbox::begin(key);
    eng::Future<eng::Dict> on_the_wire = api->deposit(type, stats, 1, key);
    const eng::Dict reply = co_await on_the_wire;
    server_outbox::end(key);
    transfer_steps::reached("deposit_replied");
    if (eng::text(reply, "error").empty() && !eng::text(reply, "uid").empty()) {
        server_outbox::remove(key);
    } else if (refused_for_sure(reply)) {
        _give_back_deposit(entry);
    }
    // Anything else is unknown (the server may have acted): the journal entry stays for the
    // settling pass, which repeats the same key.
    out.resolve(reply);
}

eng::Future<eng::Dict> Player::settle_server_outbox() {
    if (!is_inside_tree() || !server_api(tree()) || server_outbox::entries().empty())
        return answered(eng::Dict{{"ok", true}, {"settled", int64_t(0)}});
    eng::Promise<eng::Dict> out;
    start(_settle_outbox_task(out));
    return out.future();
}

eng::Task Player::_settle_outbox_task(eng::Promise<eng::Dict> out) {
    ServerAPI* api = server_api(tree());
    int64_t settled = 0, open = 0;
    for (const eng::Var& v : server_outbox::entries()) {
        api = server_api(tree());  // again after each wait
        if (!api) break;
        const eng::Dict entry = v.as_dict();
        const std::string key = eng::text(entry, "key"), op = eng::text(entry, "op");
        if (server_outbox::busy(key)) continue;
        if (op == "deposit" && _save_holds_server_key(key)) {
            // This save gave the unit up for the auctioneer: the deposit is finished with the
            // same key (the server answers a repeat from its record); a refusal brings it back.
            server_outbox::begin(key);
            const eng::Dict reply = co_await api->deposit(eng::text(entry, "type"), eng::dict_of(entry, "stats"),
                                                          std::max<int64_t>(1, saturated_whole(entry.get("qty"), 1)), key);
            server_outbox::end(key);
            if (eng::text(reply, "error").empty() && !eng::text(reply, "uid").empty()) {
                server_outbox::remove(key);
                ++settled;
            } else if (refused_for_sure(reply)) {
                _give_back_deposit(entry);
                ++settled;
            } else {
                ++open;
            }
            continue;
        }
        if (_save_holds_server_key(key)) {
            // The save has the goods (or the pending file does): only the journal was left.
            server_outbox::remove(key);
            ++settled;
            continue;
        }
        server_outbox::begin(key);
        eng::Dict reply;
        if (op == "claim") {
            reply = co_await api->claim_mail(eng::text(entry, "mail_id"), key);
            if (eng::text(reply, "error").empty()) {
                _credit_server_currency(eng::text(entry, "currency"), saturated_whole(entry.get("amount"), 0));
                _record_gift_id(key);
                if (save_now()) server_outbox::remove(key);
            }
        } else if (op == "withdraw") {
            reply = co_await api->withdraw(eng::text(entry, "item_uid"), key);
            if (eng::text(reply, "error").empty()) _take_withdrawn_item(reply, key);
        } else if (op == "deposit") {
            // The save still holds the item the deposit took out of the backpack: whatever the
            // server did, the stash's copy goes back out, so the item stays in one place.
            reply = co_await api->deposit(eng::text(entry, "type"), eng::dict_of(entry, "stats"),
                                          std::max<int64_t>(1, saturated_whole(entry.get("qty"), 1)), key);
            api = server_api(tree());
            if (!api) reply = eng::Dict{{"ok", false}, {"error", "network_error"}};
            if (eng::text(reply, "error").empty()) {
                const std::string uid = eng::text(reply, "uid");
                reply = co_await api->withdraw(uid, eng::format("withdraw-%s-%s", api->open_id(), uid));
            }
            if (eng::text(reply, "error").empty()) server_outbox::remove(key);
        } else {
            server_outbox::remove(key);  // an entry this game never writes
        }
        server_outbox::end(key);
        if (!eng::text(reply, "error").empty() && refused_for_sure(reply)) server_outbox::remove(key);
        if (eng::text(reply, "error").empty()) ++settled;
        else ++open;
    }
    out.resolve(eng::Dict{{"ok", open == 0}, {"settled", settled}});
}

}  // namespace game
