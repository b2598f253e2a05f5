/*
 * Holds two dictionaries and two flags for the whole process. The setters store on every platform,
 * but the record getters hand out content only while is_android is true, so a desktop write reads
 * back empty.
 */
#include "game/base/cloud_buffer.h"

#include "engine/platform/os.h"

namespace game::cloud_buffer {

namespace {

eng::Dict g_memory_save;
eng::Dict g_memory_capsule;
bool g_capsule_resolved = false;
bool g_download_done = false;

}  // namespace

bool is_android() { return eng::os::is_mobile(); }

// A record stored before set_download_done(true) already comes back from get_memory_save, yet does
// not count as a save here.
bool has_memory_save() { return is_android() && g_download_done && !g_memory_save.empty(); }

eng::Dict get_memory_save() { return is_android() ? g_memory_save : eng::Dict(); }

void set_memory_save(const eng::Var& record) { g_memory_save = record.is_dict() ? record.as_dict() : eng::Dict(); }

eng::Dict get_memory_capsule() { return is_android() ? g_memory_capsule : eng::Dict(); }

void set_memory_capsule(const eng::Var& capsule) {
    g_memory_capsule = capsule.is_dict() ? capsule.as_dict() : eng::Dict();
}

bool capsule_resolved() { return g_capsule_resolved; }

void set_capsule_resolved(bool resolved) { g_capsule_resolved = resolved; }

bool download_done() { return g_download_done; }

void set_download_done(bool done) { g_download_done = done; }

void clear_memory() {
    g_memory_save = eng::Dict();
    g_memory_capsule = eng::Dict();
    g_capsule_resolved = false;
    g_download_done = false;
}

void set_android_for_tests(std::optional<bool> android) { eng::os::set_mobile_override(android); }

// clear_memory leaves the platform override in place, so a log-out during a test keeps the chosen
// platform.
void reset() {
    clear_memory();
    eng::os::set_mobile_override(std::nullopt);
}

}  // namespace game::cloud_buffer
