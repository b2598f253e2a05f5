#pragma once
// Minors' play-time compliance: a minor may play only on Fridays, Saturdays,
// Sundays and statutory holidays, only from 20:00 to 21:00, and for at most one
// hour a day. Combines the store platform's verdict (relayed by the facade) with
// its own checks against the clock; a missing log-in or verdict refuses play.
// State lives in memory for the whole run; `reset_state` puts it back.

#include <string>
#include <string_view>

namespace eng {
class SceneTree;
}

namespace game::anti_addiction {

enum AgeTier { UNKNOWN = 0, ADULT = 1, MINOR_UNDER_8 = 2, MINOR_8_16 = 3, MINOR_16_18 = 4 };

constexpr int PLAY_START_HOUR = 20;
constexpr int PLAY_END_HOUR = 21;
constexpr double DAILY_LIMIT_SEC = 3600.0;
/// Weekday numbers with Sunday = 0: Sunday, Friday, Saturday.
constexpr int PLAY_WEEKDAYS[] = {0, 5, 6};
constexpr std::string_view HOLIDAY_TABLE_PATH = "data/legal_holidays.json";
/// How long the platform's own remaining time counts after it arrived.
constexpr int64_t SERVER_REMAIN_FRESH_MSEC = 300000;

/// Connects the rules to the `anti_addiction_checked` of the tree's facade, once; nothing
/// without the facade.
void bind(const eng::SceneTree* tree);
/// Takes a platform verdict (the remaining seconds are not used).
void _on_checked(bool is_playable, bool is_minor, int remain);
/// The facade's note before it relays a verdict that is not playable.
void note_sdk_block(std::string_view reason);
/// 0, 8, 16, 18 give the matching tier; any other value leaves it.
void set_age_from_range(int age_range);
/// The platform's remaining seconds for today, fresh for five minutes.
void set_server_remain(int sec);
/// Sets the tier; the minor flag follows it.
void set_age_tier(int tier);
int tier();
bool is_minor();

/// The play gate; records the reason when it refuses.
/// @note Refuses with "unauthed" when the tree's facade is missing or not logged in.
bool can_play(const eng::SceneTree* tree);
/// Whether today is a play day for minors (holiday table first, then the weekday).
bool is_play_day();
/// A minor's playable seconds left now; -1 when not a minor.
double remaining_sec();
/// Minor and nothing playable now.
bool is_curfew_active();
/// Counts a minor's play time while `tree`'s facade lets them play; at the daily limit play
/// becomes refused ("minor_exhausted").
void tick(const eng::SceneTree* tree, double delta);
double daily_limit_sec();
/// A minor's time ran out and play ends: every save goes to the cloud first.
void on_blocked_quit(const eng::SceneTree* tree);

/// Whether a payment of `amount` yuan is allowed now: an unknown age never, an adult
/// always, a minor under 8 never, older minors within their single and run-total limits.
/// @note Negative and non-finite amounts are refused.
bool check_payment_limit(double amount);
/// Adds a made payment to the run's total (negative and non-finite amounts are ignored).
void record_payment(double amount);
double spent_this_run();

const std::string& block_reason();
/// The text shown to a blocked player for the last recorded reason.
std::string block_text();

/// Weekday (Sunday = 0) of a calendar date, proleptic Gregorian.
int weekday_of(int year, int month, int day);

/// Replaces the device clock for every rule (tests).
void set_time_override(int year, int month, int day, int hour, int minute, int second);
void clear_time_override();
/// Start values back; the holiday table and the time override stay.
void reset_state();
/// Forgets the holiday table so it is read again (tests that swap the data root).
void reload_holidays();

}  // namespace game::anti_addiction
