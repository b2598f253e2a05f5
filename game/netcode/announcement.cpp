/*
 * Holds the built-in version notes, formats the ones for the running game and decides whether they
 * open unasked. The title, date, version and body getters go through current_entry, which picks
 * the table entry for the application version. The opening runs on a separate track:
 * prepare_auto_show compares the recorded version with the application's, records the new one and
 * arms a flag, which consume_pending later hands out once. Until prepare_auto_show has run, the
 * flag is unarmed.
 */
#include "game/netcode/announcement.h"

#include <initializer_list>
#include <iterator>

#include "engine/core/log.h"
#include "engine/core/var.h"
#include "game/base/save_system.h"
#include "game/base/state_file.h"
#include "game/store_platform/taptap_config.h"

namespace game::announcement {

namespace {

bool pending_auto_show = false;

// The strings are literals and lines does not own its array, which lives as long as the static
// table; to_entry builds the Dict that callers get instead.
struct Notes {
    const char* version;
    const char* date;
    const char* title;
    std::initializer_list<const char*> lines;
};

// Each line opens with its category word in bold and an ideographic space.
const Notes ENTRIES[] = {
    {"1.15.1",
     "2026-11-12",
     "本次更新",
     {"[b]攻城[/b]\u3000守城战的波次更平稳，城墙与箭塔的耐久显示更清楚，离线结算的战报写得更详细。",
      "[b]建造[/b]\u3000建造背包支持拖动放置，摆放时显示可建区域，拆除建筑会返还一半材料。",
      "[b]新增[/b]\u3000夜巡交易行开张：把物品交给拍卖师定价上架，用钻石与其他玩家买卖。",
      "[b]新增[/b]\u3000图鉴加入宠物分页，集齐一页即可领取宠物蛋奖励。",
      "[b]修复[/b]\u3000修复了切换场景时偶尔丢失自动战斗设置的问题。",
      "[b]福利[/b]\u3000在设置里输入兑换码「晨光启程」即可领取新手礼包，每个存档都能领一次。",
      "[b]福利[/b]\u3000商店礼包码「夜巡同行」已上线，更多礼包码请加入玩家交流群获取。"}},
    {"1.1.0",
     "2026-09-01",
     "本次更新",
     {"[b]新增[/b]\u3000铁匠铺开门：强化、镶嵌与宝石合成都在铁匠处完成。",
      "[b]新增[/b]\u3000时光胶囊：泥土堆下的铁皮盒子，物品可在不同存档之间保存。",
      "[b]调整[/b]\u3000背包中单件装备不再叠放，每件都有自己的格子与属性。",
      "[b]修复[/b]\u3000修复了宠物召回后偶尔停在原地不跟随的问题。",
      "[b]福利[/b]\u3000在设置里输入兑换码「熔炉开张」可领取本版本的锻造材料礼包。",
      "[b]福利[/b]\u3000兑换码「晨光启程」在每个存档都能领取一次新手礼包。",
      "[b]福利[/b]\u3000商店礼包码「夜巡同行」已上线，更多礼包码请加入玩家交流群获取。"}},
};

eng::Dict to_entry(const Notes& n) {
    eng::Array lines;
    for (const char* l : n.lines) lines.push_back(std::string(l));
    return eng::Dict{{"version", n.version}, {"date", n.date}, {"title", n.title}, {"lines", lines}};
}

}  // namespace

eng::Array entries() {
    eng::Array out;
    for (const Notes& n : ENTRIES) out.push_back(to_entry(n));
    return out;
}

std::string app_version() { return save_system::app_version(); }

eng::Dict entry_for(std::string_view version) {
    for (const Notes& n : ENTRIES)
        if (version == n.version) return to_entry(n);
    // A build without notes of its own gets the first entry, so new notes must go on top: version
    // 1.2.0 would show those of 1.15.1.
    return std::size(ENTRIES) > 0 ? to_entry(ENTRIES[0]) : eng::Dict();
}

eng::Dict current_entry() { return entry_for(app_version()); }

std::string version() {
    // This is the version of the notes shown, which differs from the application's when entry_for
    // fell back; the seen record uses the application's.
    const std::string v = eng::text(current_entry(), "version");
    return v.empty() ? app_version() : v;
}

std::string date() { return eng::text(current_entry(), "date"); }

std::string title() {
    const std::string t = eng::text(current_entry(), "title");
    return t.empty() ? std::string("更新公告") : t;
}

std::string body_bbcode() {
    std::string out;
    for (const eng::Var& line : eng::array_of(current_entry(), "lines")) out += "• " + line.as_text() + "\n";
    return out.empty() ? std::string(EMPTY_BODY) + "\n" : out;
}

std::string forum_link_text() { return std::string(FORUM_LINK_TEXT); }
std::string forum_link_url() { return taptap_config::FORUM_URL(); }
std::string link_text() { return std::string(LINK_TEXT); }
std::string link_url() { return taptap_config::GROUP_URL(); }

namespace {

state_file::Kind seen_kind() { return {std::string(SEEN_PATH), "[Announcement]"}; }

}  // namespace

std::string seen_version() {
    const eng::Var parsed = state_file::read(seen_kind()).value;
    if (!parsed.is_dict()) return {};
    return eng::text(parsed.as_dict(), "version");
}

void mark_seen(std::string_view version) {
    std::string v = version.empty() ? save_system::app_version() : std::string(version);
    if (!state_file::write(seen_kind(), eng::Dict{{"version", v}}))
        eng::log::warning("[Announcement] 无法写入已读记录: " + state_file::file_path(seen_kind()));
}

bool should_auto_show() {
    std::string seen = seen_version();
    // An empty record means a first start or a file that could not be read, and the two are
    // treated alike.
    if (seen.empty()) return SHOW_ON_FRESH_INSTALL;
    return seen != save_system::app_version();
}

void prepare_auto_show() {
    std::string seen = seen_version();
    std::string current = save_system::app_version();
    // Any difference counts as a change, a return to an older version too.
    if (seen == current) {
        pending_auto_show = false;
        return;
    }
    // Recorded before anything is shown, so a game that stops while the notice is up does not show it again.
    mark_seen(current);
    // Uses the value read before mark_seen: seen 1.1.0 with current 1.15.1 arms the request, while
    // an empty record only gets written. A failed write does not stop the arming.
    pending_auto_show = !seen.empty() || SHOW_ON_FRESH_INSTALL;
}

bool consume_pending() {
    if (!pending_auto_show) return false;
    pending_auto_show = false;
    return true;
}

void reset() { pending_auto_show = false; }

}  // namespace game::announcement
