/*
 * Turns one mail record into a single display line. The reason becomes a bracketed tag, and the
 * rest comes from the first case that fits: currency, a mail without item data, a building, or
 * other gear with its level.
 */
#include "game/player_screens/server_mail.h"

#include <array>
#include <string_view>
#include <utility>

#include "engine/core/format.h"
#include "game/items/item_db.h"

namespace game::server_mail {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 6> REASON_TAGS = {{
    {"CDKEY", "兑换码"},
    {"PURCHASE", "购买所得"},
    {"CANCEL", "撤单归还"},
    {"EXPIRE", "流拍归还"},
    {"SALE_PROCEEDS", "出售所得"},
    {"GRANT", "补偿"},
}};

}  // namespace

std::string reason_tag(const std::string& reason) {
    for (const auto& [key, tag] : REASON_TAGS)
        if (key == reason) return std::string(tag);
    return reason;
}

std::string mail_desc(const eng::Dict& mail) {
    const std::string tag = reason_tag(eng::text(mail, "reason"));
    // A currency other than "diamond", a missing one included, is shown as gold.
    if (eng::text(mail, "kind") == "CURRENCY")
        return eng::format("[%s] %s ×%d", tag, eng::text(mail, "currency") == "diamond" ? "钻石" : "金币",
                           eng::whole(mail, "amount", 0));
    const eng::Dict item = eng::dict_of(mail, "item");
    if (item.empty()) return eng::format("[%s] 物品", tag);
    const std::string type = eng::text(item, "type");
    const int64_t qty = eng::whole(item, "qty", 1);
    if (item_db::is_build(type))
        return eng::format("[%s] %s（建造背包）×%d", tag, item_db::get_equip_name(type), qty);
    const eng::Dict stats = eng::dict_of(item, "stats");
    // A level in stats wins over one on the item: 3 in stats and 7 on the item gives Lv.3; with
    // neither, Lv.1.
    const int64_t level = stats.has("level") ? eng::whole(stats, "level", 1) : eng::whole(item, "level", 1);
    return eng::format("[%s] %s Lv.%d ×%d", tag, item_db::get_equip_name(type), level, qty);
}

}  // namespace game::server_mail
