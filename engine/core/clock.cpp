#include "engine/core/clock.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>

namespace eng::clock {

namespace {

// Read from any thread, set from the main thread: atomics keep the reads clean.
std::atomic<bool> g_fake{false};
std::atomic<double> g_fake_unix{0.0};
std::atomic<int64_t> g_fake_usec{0};

const std::chrono::steady_clock::time_point g_start = std::chrono::steady_clock::now();

double real_unix() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

int64_t real_usec() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now() - g_start).count();
}

// Freezes both clocks at their present readings.
void start_faking() {
    if (g_fake.load()) return;
    g_fake_unix.store(real_unix());
    g_fake_usec.store(real_usec());
    g_fake.store(true);
}

}  // namespace

double unix_time() { return g_fake.load() ? g_fake_unix.load() : real_unix(); }

LocalDate local_date(double unix) {
    LocalDate d;
    if (!std::isfinite(unix)) return d;
    const std::time_t t = static_cast<std::time_t>(std::floor(unix));
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr) return d;
    d.year = tm.tm_year + 1900;
    d.month = tm.tm_mon + 1;
    d.day = tm.tm_mday;
    d.weekday = tm.tm_wday;
    d.hour = tm.tm_hour;
    d.minute = tm.tm_min;
    d.second = tm.tm_sec;
    return d;
}

LocalDate local_date() { return local_date(unix_time()); }

int64_t ticks_usec() { return g_fake.load() ? g_fake_usec.load() : real_usec(); }

int64_t ticks_msec() { return ticks_usec() / 1000; }

void set_fake_unix_time(double unix) {
    start_faking();
    g_fake_unix.store(unix);
}

void advance_fake(double seconds) {
    if (!std::isfinite(seconds)) return;
    start_faking();
    g_fake_unix.store(g_fake_unix.load() + seconds);
    if (seconds > 0) g_fake_usec.store(g_fake_usec.load() + std::llround(seconds * 1e6));
}

void set_fake_ticks_msec(int64_t msec) {
    start_faking();
    g_fake_usec.store(msec * 1000);
}

void set_fake_time(double unix, int64_t usec) {
    start_faking();
    g_fake_unix.store(unix);
    g_fake_usec.store(usec);
}

void use_real_clock() { g_fake.store(false); }

bool is_fake() { return g_fake.load(); }

}  // namespace eng::clock
