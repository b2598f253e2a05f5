/*
 * Decides whether the logged-in player may play or pay right now, from variables shared by the
 * whole namespace. Platform verdicts and the age setters write the playable flag, minor flag and
 * tier; can_play then reads them and, for minors, adds the calendar, evening window and time
 * budget. tick must run with the frame's delta, since it both spends that budget and starts a new
 * one when the date changes. Refusals leave a reason key behind, which block_text turns into the
 * player's message. Payments use the same tier and minor flag but keep their own running total.
 */
#include "game/store_platform/anti_addiction.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>

#include "engine/core/clock.h"
#include "engine/core/scene_tree.h"
#include "engine/core/var.h"
#include "game/base/data_loader.h"
#include "game/store_platform/cloud_save.h"
#include "game/store_platform/taptap_sdk.h"

namespace game::anti_addiction {

namespace {

struct Moment {
    int year, month, day, hour, minute, second;
};

AgeTier _tier = UNKNOWN;
bool _is_minor = false;
bool _playable = false;
std::string _block_reason;
double _play_sec_today = 0.0;
std::string _last_day_key;
// Negative means no platform figure has been given, so remaining_sec leaves it out.
double _server_remain = -1.0;
int64_t _server_remain_at = 0;
/// The payments recorded in this run, in yuan; never stored, never rolled over.
double _spent_month = 0.0;

struct PaymentLimits {
    double single;  ///< 0: no limit of that kind
    double sum;
};

PaymentLimits payment_limits(int tier) {
    switch (tier) {
        case ADULT: return {999999.0, 999999.0};
        case MINOR_8_16: return {50.0, 200.0};
        case MINOR_16_18: return {100.0, 400.0};
        default: return {0.0, 0.0};
    }
}

/// Sums of cents: 0.1 + 0.2 must not come out above 0.3.
double cents(double yuan) { return std::round(yuan * 100.0); }
bool _holidays_loaded = false;
std::set<std::string> _holiday_cache;
std::set<std::string> _workday_cache;
std::optional<Moment> _time_override;

// Remembers which facade and connection carry the rules, so repeated bind calls add no second
// handler while a new facade still gets one.
eng::NodeId bound_facade = 0;
eng::ConnectionId bound_connection = 0;

Moment now() {
    if (_time_override) return *_time_override;
    eng::clock::LocalDate d = eng::clock::local_date();
    return {d.year, d.month, d.day, d.hour, d.minute, d.second};
}

/// The day as "YYYY-MM-DD", written into a caller's buffer (the frame's check makes no string).
void write_day_key(const Moment& m, char (&out)[32]) { std::snprintf(out, sizeof out, "%04d-%02d-%02d", m.year, m.month, m.day); }

std::string day_key(const Moment& m) {
    char key[32];
    write_day_key(m, key);
    return key;
}

int seconds_of_day(const Moment& m) { return m.hour * 3600 + m.minute * 60 + m.second; }

// A missing or non-array entry leaves the set as it is, and elements that are not text are
// skipped.
void read_key_list(const eng::Dict& table, const char* key, std::set<std::string>& out) {
    eng::Var list = table.get(key);
    if (!list.is_array()) return;
    for (const eng::Var& v : list.as_array())
        if (v.is_text()) out.insert(v.as_text());
}

void ensure_holidays() {
    if (_holidays_loaded) return;
    // Set before loading, so a missing or malformed table is not read again on each check;
    // weekdays alone then decide until reload_holidays.
    _holidays_loaded = true;
    eng::Var table = DataLoader::load_json(std::string(HOLIDAY_TABLE_PATH));
    if (!table.is_dict()) return;
    read_key_list(table.as_dict(), "holidays", _holiday_cache);
    read_key_list(table.as_dict(), "workday_overrides", _workday_cache);
}

bool in_window(const Moment& m) {
    int s = seconds_of_day(m);
    // Half-open range: 20:00:00 (72000) is inside, 21:00:00 (75600) is already outside.
    return s >= PLAY_START_HOUR * 3600 && s < PLAY_END_HOUR * 3600;
}

bool play_day(const Moment& m) {
    ensure_holidays();
    std::string key = day_key(m);
    // Workday overrides come first and beat both other rules: a Saturday listed there is no play
    // day, even if it is also listed as a holiday.
    if (_workday_cache.count(key)) return false;
    int wd = weekday_of(m.year, m.month, m.day);
    if (std::find(std::begin(PLAY_WEEKDAYS), std::end(PLAY_WEEKDAYS), wd) != std::end(PLAY_WEEKDAYS)) return true;
    return _holiday_cache.count(key) > 0;
}

bool is_minor_tier(int t) { return t == MINOR_UNDER_8 || t == MINOR_8_16 || t == MINOR_16_18; }

}  // namespace

void bind(const eng::SceneTree* tree) {
    TapTapSDK* sdk = taptap_sdk(tree);
    if (!sdk) return;
    if (bound_facade == sdk->id() && sdk->anti_addiction_checked.is_connected(bound_connection)) return;
    bound_facade = sdk->id();
    bound_connection = sdk->anti_addiction_checked.connect(
        [](bool playable, bool minor, int remain) { _on_checked(playable, minor, remain); });
}

void _on_checked(bool is_playable, bool is_minor, int) {
    _playable = is_playable;
    _is_minor = is_minor;
    if (is_playable) _block_reason.clear();
    // A verdict tells only that the player is a minor, not the age. An unknown tier becomes 16 to
    // 18, while a tier set earlier is kept.
    if (is_minor && _tier == UNKNOWN) _tier = MINOR_16_18;
    // A reason already noted through note_sdk_block survives here; the general one only fills a
    // gap.
    if (!is_playable && _block_reason.empty()) _block_reason = "not_playable";
}

void note_sdk_block(std::string_view reason) {
    _playable = false;
    _block_reason = std::string(reason);
}

void set_age_from_range(int age_range) {
    switch (age_range) {
        case 0: set_age_tier(MINOR_UNDER_8); break;
        case 8: set_age_tier(MINOR_8_16); break;
        case 16: set_age_tier(MINOR_16_18); break;
        case 18: set_age_tier(ADULT); break;
        default: break;
    }
}

void set_server_remain(int sec) {
    _server_remain = sec;
    _server_remain_at = eng::clock::ticks_msec();
}

void set_age_tier(int t) {
    // Out-of-range numbers land on the nearest end: -1 becomes UNKNOWN, 9 becomes MINOR_16_18.
    _tier = AgeTier(std::clamp(t, int(UNKNOWN), int(MINOR_16_18)));
    _is_minor = is_minor_tier(_tier);
}

int tier() { return _tier; }
bool is_minor() { return _is_minor; }

bool can_play(const eng::SceneTree* tree) {
    TapTapSDK* sdk = taptap_sdk(tree);
    if (!sdk || !sdk->is_logged_in()) {
        _block_reason = "unauthed";
        return false;
    }
    if (!_playable) {
        if (_block_reason.empty()) _block_reason = "not_playable";
        return false;
    }
    // Day and window are tested before the remaining time, because remaining_sec also returns 0
    // outside them and the reason would always read as exhausted.
    if (_is_minor) {
        Moment m = now();
        if (!play_day(m)) {
            _block_reason = "minor_day";
            return false;
        }
        if (!in_window(m)) {
            _block_reason = "minor_time";
            return false;
        }
        if (remaining_sec() <= 0.0) {
            _block_reason = "minor_exhausted";
            return false;
        }
    }
    return true;
}

bool is_play_day() { return play_day(now()); }

double remaining_sec() {
    if (!_is_minor) return -1.0;
    Moment m = now();
    if (!play_day(m) || !in_window(m)) return 0.0;
    // The tightest limit wins. At 20:30:00 the window leaves 75600 - 73800 = 1800 s; with 600 s
    // played the daily budget leaves 3000 s, so the result is 1800 unless a fresh platform figure
    // is lower.
    double left = std::min(double(PLAY_END_HOUR * 3600 - seconds_of_day(m)), DAILY_LIMIT_SEC - _play_sec_today);
    if (_server_remain >= 0.0 && eng::clock::ticks_msec() - _server_remain_at < SERVER_REMAIN_FRESH_MSEC)
        left = std::min(left, _server_remain);
    return std::max(0.0, left);
}

// The minor test is needed because remaining_sec gives -1 for everyone else, which would also pass
// the comparison.
bool is_curfew_active() { return _is_minor && remaining_sec() <= 0.0; }

void tick(const eng::SceneTree* tree, double delta) {
    // Asked every frame: the key goes into a buffer, and a string is kept only when the day changes.
    char key[32];
    write_day_key(now(), key);
    if (_last_day_key != key) {
        _last_day_key = key;
        _play_sec_today = 0.0;
    }
    // Time counts only while can_play agrees, so seconds outside the window or while logged out
    // cost nothing.
    if (_is_minor && can_play(tree)) {
        _play_sec_today += delta;
        if (_play_sec_today >= DAILY_LIMIT_SEC) {
            // Later can_play calls stop at this flag and keep the exhausted reason, as it is not
            // empty.
            _playable = false;
            _block_reason = "minor_exhausted";
        }
    }
}

double daily_limit_sec() { return DAILY_LIMIT_SEC; }

const std::string& block_reason() { return _block_reason; }

std::string block_text() {
    struct Entry {
        std::string_view reason, text;
    };
    static constexpr Entry TEXTS[] = {
        {"minor_day", "根据国家相关规定，未成年人仅可在周五、周六、周日和法定节假日的 20:00–21:00 玩游戏。今日不可进入游戏，请合理安排时间。"},
        {"minor_time", "根据国家相关规定，未成年人仅可在周五、周六、周日和法定节假日的 20:00–21:00 玩游戏。当前时段不可进入游戏。"},
        {"minor_exhausted", "您今日游戏时间已用尽（每日 1 小时），请合理安排时间，注意休息。"},
        {"age_restrict", "根据国家相关规定，当前账号的年龄不符合本游戏的适龄要求，无法进入游戏。"},
        {"unverified", "请先完成实名认证后再进入游戏。"},
        {"unauthed", "请完成登录与实名认证后继续游戏。"},
    };
    for (const Entry& e : TEXTS)
        if (e.reason == _block_reason) return std::string(e.text);
    // Reached by keys without an entry, such as "not_playable", and by an empty reason.
    return "当前账号暂不可进入游戏，请检查网络后重试或联系客服。";
}

int weekday_of(int year, int month, int day) {
    // Days from civil (proleptic Gregorian, years starting in March), then 1970-01-01 was a Thursday.
    int64_t y = month <= 2 ? year - 1 : year;
    // Division truncates toward zero, so negative years are shifted by 399 to round down instead.
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    // March becomes 0 and February 11, which puts the leap day at the end of the counted year.
    int64_t mp = (month + 9) % 12;
    int64_t doy = (153 * mp + 2) / 5 + day - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    int64_t days = era * 146097 + doe - 719468;
    // For 1970-01-01 days is 0, giving 4, Thursday. The second modulo keeps earlier dates
    // non-negative: five days before gives -1, then 6, Saturday.
    return int(((days + 4) % 7 + 7) % 7);
}

void set_time_override(int year, int month, int day, int hour, int minute, int second) {
    _time_override = Moment{year, month, day, hour, minute, second};
}

void clear_time_override() { _time_override.reset(); }

// Only asks; the total grows when the caller reports the payment through record_payment.
bool check_payment_limit(double amount) {
    // No amount of money is negative or not a number: such a request is refused outright.
    if (!std::isfinite(amount) || amount < 0.0) return false;
    if (_tier == UNKNOWN) return false;
    if (!_is_minor) return true;
    if (_tier == MINOR_UNDER_8) return false;
    const PaymentLimits limits = payment_limits(_tier);
    if (limits.single > 0.0 && cents(amount) > cents(limits.single)) return false;
    // Reaching the limit exactly is allowed: for ages 8 to 16 with 180 spent, 20 passes (200) and
    // 30 is refused (210).
    if (limits.sum > 0.0 && cents(_spent_month) + cents(amount) > cents(limits.sum)) return false;
    return true;
}

void record_payment(double amount) {
    if (!std::isfinite(amount) || amount < 0.0) return;
    _spent_month += amount;
}

double spent_this_run() { return _spent_month; }

// The facade binding stays too, so verdicts keep arriving after a reset.
void reset_state() {
    _spent_month = 0.0;
    _tier = UNKNOWN;
    _is_minor = false;
    _playable = false;
    _block_reason.clear();
    _play_sec_today = 0.0;
    _last_day_key.clear();
    _server_remain = -1.0;
    _server_remain_at = 0;
}

void reload_holidays() {
    _holidays_loaded = false;
    _holiday_cache.clear();
    _workday_cache.clear();
}

void on_blocked_quit(const eng::SceneTree* tree) { cloud_save::upload_all(tree); }

}  // namespace game::anti_addiction
