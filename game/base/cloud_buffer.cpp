#include "game/base/cloud_buffer.h"

#include "engine/platform/os.h"

namespace game::cloud_buffer {

namespace {

eng::Dict g_memory_save;

}  // namespace

bool is_android() { return eng::os::is_mobile(); }

bool has_memory_save() { return is_android() && !g_memory_save.empty(); }

eng::Dict get_memory_save() { return is_android() ? g_memory_save : eng::Dict(); }

void set_memory_save(const eng::Var& record) { g_memory_save = record.is_dict() ? record.as_dict() : eng::Dict(); }

void set_android_for_tests(std::optional<bool> android) { eng::os::set_mobile_override(android); }

void reset() {
    g_memory_save = eng::Dict();
    eng::os::set_mobile_override(std::nullopt);
}

}  // namespace game::cloud_buffer
