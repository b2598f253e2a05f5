/*
 * Reads and writes the schedules' state files through state_file, with one off-limits test
 * guarding both directions. A load returns the object with a verdict on its stamp; the typed
 * readers then pull single fields out of it, replacing or clamping bad values. A save puts a fresh
 * stamp ahead of the caller's fields.
 */
#include "game/base/schedule_file.h"

#include <algorithm>
#include <cmath>

#include "engine/core/clock.h"
#include "game/base/launch_options.h"

namespace game::schedule_file {

bool off_limits(const Schedule& schedule) {
    return launch_options::is_script_run() && schedule.path == schedule.default_path;
}

state_file::Kind kind(const Schedule& schedule) {
    return {schedule.path, std::string(schedule.tag), state_file::Shape::Object, schedule.max_bytes};
}

Loaded load(const Schedule& schedule) {
    Loaded out;
    out.now = eng::clock::unix_time();
    out.saved_at = out.now;
    if (off_limits(schedule)) return out;
    const state_file::Read read = state_file::read(kind(schedule));
    if (!read.value.is_dict()) return out;
    out.file = read.value.as_dict();
    out.found = true;
    const eng::Var* stamp = out.file.find("saved_at");
    if (stamp && stamp->is_num()) {
        // Positive infinity compares greater than the clock, so it counts as from the future and
        // is kept. NaN fails the comparison and negative infinity is not finite, so both leave
        // saved_at at now.
        out.from_future = stamp->as_real() > out.now + FUTURE_TOLERANCE;
        if (out.from_future || std::isfinite(stamp->as_real())) out.saved_at = stamp->as_real();
    }
    return out;
}

void stamp(eng::Dict& state, const Schedule& schedule, double now) {
    state.set("saved_at", now);
    state.set("version", schedule.version);
}

void save(const Schedule& schedule, const eng::Dict& fields) {
    if (off_limits(schedule)) return;
    // The stamp leads the file, as a reader looking at it expects.
    eng::Dict file;
    stamp(file, schedule, eng::clock::unix_time());
    // Keys already stamped are skipped, so an old saved_at or version among the caller's fields
    // cannot overwrite the fresh ones.
    for (const auto& [key, value] : fields)
        if (!file.has(key)) file.set(key, value);
    state_file::write(kind(schedule), file);
}

double real_of(const eng::Dict& d, std::string_view key, double fallback) {
    const eng::Var* v = d.find_text(key);
    return v && v->is_num() && std::isfinite(v->as_real()) ? v->as_real() : fallback;
}

int64_t whole_in(const eng::Dict& d, std::string_view key, int64_t lo, int64_t hi, int64_t fallback) {
    const eng::Var* v = d.find_text(key);
    // The fallback is clamped as well: with lo 1 and hi 5, the default fallback 0 gives 1.
    if (!v || !v->is_num() || !std::isfinite(v->as_real())) return std::clamp(fallback, lo, hi);
    // Integers skip the trip through double, which would round values beyond 2^53.
    if (v->is_int()) return std::clamp(v->as_int(), lo, hi);
    // Clamped as a real first: a huge number in the file is no whole number a cast could make.
    return int64_t(std::clamp(v->as_real(), double(lo), double(hi)));
}

std::string one_of(const eng::Dict& d, std::string_view key, std::initializer_list<std::string_view> known,
                   std::string_view fallback) {
    const eng::Var* v = d.find_text(key);
    if (v && v->is_text())
        for (std::string_view k : known)
            if (v->text_ref() == k) return v->text_ref();
    return std::string(fallback);
}

std::string_view scene_name(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Cuts at the first dot, so "A.b.tscn" gives "A", whereas scene_titles::scene_id cuts at the
    // last.
    if (const size_t dot = name.find('.'); dot != std::string_view::npos) name = name.substr(0, dot);
    return name;
}

}  // namespace game::schedule_file
