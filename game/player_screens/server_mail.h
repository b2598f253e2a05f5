#pragma once
// What the trading house and the redeem screen show of the game server's mail: the one line
// that describes a mail, and the tag of the reason it was sent for.

#include <string>

#include "engine/core/var.h"

namespace game::server_mail {

/// The tag of a mail's `reason` ("PURCHASE" gives "购买所得"); an unknown reason as it comes.
std::string reason_tag(const std::string& reason);
/// "[tag] 钻石 ×5", "[tag] 物品", "[tag] 石墙（建造背包）×2" or "[tag] 铁剑 Lv.3 ×1".
/// @note Numbers that are missing or not numbers count as their defaults (0 for an amount,
///       1 for a level or a quantity); a mail of any shape gives a line, never a failure.
std::string mail_desc(const eng::Dict& mail);

}  // namespace game::server_mail
