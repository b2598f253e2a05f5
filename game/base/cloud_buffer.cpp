#include "game/base/cloud_buffer.h"

namespace game::cloud_buffer {

namespace {

eng::Dict g_memory_save;
std::optional<bool> g_android_override;

}  // namespace

bool is_android() {
    if (g_android_override) return *g_android_override;
#ifdef __ANDROID__
    return true;
#else
    return false;
#endif
}

bool has_memory_save() { return is_android() && !g_memory_save.empty(); }

eng::Dict get_memory_save() { return is_android() ? g_memory_save : eng::Dict(); }

void set_memory_save(const eng::Var& record) { g_memory_save = record.is_dict() ? record.as_dict() : eng::Dict(); }

void set_android_for_tests(std::optional<bool> android) { g_android_override = android; }

void reset() {
    g_memory_save = eng::Dict();
    g_android_override.reset();
}

}  // namespace game::cloud_buffer
