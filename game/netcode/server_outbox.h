#pragma once
// The journal of server calls that move goods across the wire (a deposit, a withdrawal,
// a currency claim). An entry is written before its request goes out and removed once
// the save holds the outcome, so a game killed between the request and its reply, or
// between the reply and the save, finds the entry at the next start and settles it by
// resending the same idempotency key: the server answers from its record, and the key
// list of the player record tells whether the goods are already in the save.
//
// An entry is a dictionary with at least `key` (the idempotency key) and `op`
// ("deposit", "withdraw" or "claim"); the callers add what they need to finish it.

#include <string_view>

#include "engine/core/var.h"

namespace game::server_outbox {

constexpr std::string_view PATH = "user://server_outbox.json";

/// Adds or replaces the entry of its key; false when the journal could not be written,
/// and then the call must not be sent.
bool record(const eng::Dict& entry);
/// Removes the entry of the key (nothing when absent).
void remove(std::string_view key);
/// The open entries, oldest first. A journal that cannot be read is set aside and its
/// readable entries kept.
eng::Array entries();

/// Marks a key whose call is under way in this run, so a settling pass leaves it alone.
void begin(std::string_view key);
void end(std::string_view key);
bool busy(std::string_view key);
/// Forgets the keys under way (tests, a return to the menu).
void reset();

}  // namespace game::server_outbox
