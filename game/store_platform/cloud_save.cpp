#include "game/store_platform/cloud_save.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "engine/core/clock.h"
#include "engine/core/files.h"
#include "engine/core/format.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "game/base/cloud_buffer.h"
#include "game/base/save_system.h"
#include "game/base/state_file.h"
#include "game/base/transfer_steps.h"
#include "game/store_platform/taptap_sdk.h"
#include "game/store_platform/time_capsule.h"

namespace game::cloud_save {

namespace {

/// Archive name -> { uuid, fileId }.
eng::Dict g_archives;
std::set<std::string> g_pending;
/// The first archive data of a log-in sends the unconfirmed uploads again, once.
bool g_retry_armed = true;
/// Archives whose creation has gone out and is not answered yet: until it is (and the
/// archive's uuid known), another upload would make a second archive of the same name.
std::set<std::string> g_creating;
/// Archives asked for again while being created: they go up once the creation is confirmed.
std::set<std::string> g_again;

eng::Dict blank_table() {
    return eng::Dict{{std::string(ARCHIVE_SAVE), eng::Dict{{"uuid", ""}, {"fileId", ""}}},
                     {std::string(ARCHIVE_CAPSULE), eng::Dict{{"uuid", ""}, {"fileId", ""}}}};
}

eng::Dict& archives() {
    if (g_archives.empty()) g_archives = blank_table();
    return g_archives;
}

std::string user_file(std::string_view path) { return eng::paths::resolve(path); }

std::string upload_copy_path(std::string_view name) {
    return user_file(eng::format(std::string(UPLOAD_COPY_FILE), name));
}

/// The local file of an archive; empty for any other name.
std::string local_path(std::string_view name) {
    if (name == ARCHIVE_SAVE) return save_system::file_path();
    if (name == ARCHIVE_CAPSULE) return user_file(time_capsule::DEFAULT_PATH);
    return {};
}

eng::Var read_json(std::string_view path) {
    std::optional<std::string> text = eng::files::read_file(path);
    return text ? eng::json::parse_or_null(*text) : eng::Var();
}

state_file::Kind pending_kind() { return {std::string(PENDING_FILE), "[CloudSave]"}; }
state_file::Kind queue_kind() { return {std::string(OFFLINE_QUEUE_FILE), "[CloudSave]", state_file::Shape::List}; }
/// Android's copy of a record before its upload: as large as the save may be.
state_file::Kind upload_copy_kind(std::string_view name) {
    return {upload_copy_path(name), "[CloudSave]", state_file::Shape::Object, save_system::MAX_SAVE_FILE_BYTES};
}

TapTapSDK* facade(const eng::SceneTree* tree) { return taptap_sdk(tree); }

bool logged_in(const eng::SceneTree* tree) {
    const TapTapSDK* sdk = facade(tree);
    return sdk && sdk->is_logged_in();
}

std::string current_open_id(const eng::SceneTree* tree) {
    const TapTapSDK* sdk = facade(tree);
    return sdk ? sdk->current_user_id() : std::string();
}

// ---- pending file: archive names (members with a number) and the open id of the marks ----

eng::Dict read_pending_file() {
    eng::Var v = state_file::read(pending_kind()).value;
    return v.is_dict() ? v.as_dict() : eng::Dict();
}

/// The archives the pending file marks, with their mark times; a tampered file with
/// thousands of members gives at most MAX_FILE_ENTRIES.
std::vector<std::pair<std::string, int64_t>> pending_marks(const eng::Dict& file) {
    std::vector<std::pair<std::string, int64_t>> marks;
    for (const auto& [name, when] : file) {
        if (!name.is_text() || !when.is_num()) continue;
        if (marks.size() >= MAX_FILE_ENTRIES) break;
        marks.emplace_back(name.as_text(), when.as_int());
    }
    return marks;
}

void write_pending_file(eng::Dict file) {
    // With no mark left the account means nothing either.
    if (pending_marks(file).empty()) file = eng::Dict();
    state_file::write(pending_kind(), file);
}

void mark_pending(const eng::SceneTree* tree, const std::string& name) {
    g_pending.insert(name);
    eng::Dict file = read_pending_file();
    // Marks of another account are no longer this device's business.
    const std::string open_id = current_open_id(tree);
    if (eng::text(file, "open_id") != open_id) file = eng::Dict();
    file.set(eng::Var(name), int64_t(eng::clock::unix_time()));
    file.set("open_id", open_id);
    write_pending_file(file);
}

std::string joined(const std::set<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out.empty() ? std::string("(无)") : out;
}

// ---- queue file ----

eng::Array read_queue() {
    eng::Var v = state_file::read(queue_kind()).value;
    return v.is_array() ? v.as_array() : eng::Array();
}

void enqueue(std::string_view op) {
    eng::Array queue;
    // Each operation once: a player who saves a thousand times offline uploads once.
    for (const eng::Var& item : read_queue()) {
        if (size_t(queue.size()) >= MAX_FILE_ENTRIES) break;
        if (item.is_text() && (item.as_text() == "upload_all" || item.as_text() == "upload_capsule") &&
            !queue.has(item))
            queue.push_back(item);
    }
    if (!queue.has(eng::Var(op))) queue.push_back(std::string(op));
    state_file::write(queue_kind(), queue);
}

// ---- uploads ----

eng::Dict memory_record(std::string_view name) {
    return name == ARCHIVE_SAVE ? cloud_buffer::get_memory_save() : cloud_buffer::get_memory_capsule();
}

void upload_one(const eng::SceneTree* tree, const std::string& name) {
    std::string path;
    if (cloud_buffer::is_android()) {
        const eng::Dict record = memory_record(name);
        if (record.empty()) {
            eng::log::print("[CloudSave] Android 上传跳过（内存无数据）：" + name);
            return;
        }
        path = upload_copy_path(name);
        // The owner's only: the chest's record may carry the game server's key.
        if (!state_file::write(upload_copy_kind(name), record, {.indent = "\t"}, eng::files::FileAccess::OwnerOnly)) {
            eng::log::error("[CloudSave] 无法写入上传临时文件 " + path);
            return;
        }
    } else {
        path = local_path(name);
        if (path.empty() || !eng::files::exists(path)) return;
        // A damaged local file would replace the good cloud copy on every device.
        if (!read_json(path).is_dict()) {
            eng::log::warning("[CloudSave] 本地文件无法解析，跳过上传：" + path);
            return;
        }
    }
    path = std::filesystem::absolute(path).string();
    transfer_steps::reached("cloud_upload_copy_written");

    TapTapSDK* sdk = facade(tree);
    const std::string uuid = eng::text(archives().get(eng::Var(name)).as_dict(), "uuid");
    if (uuid.empty() && g_creating.count(name)) {
        eng::log::print(eng::format("[CloudSave] 云端档案 %s 创建中，确认后再上传", name));
        g_again.insert(name);
        return;
    }
    if (uuid.empty()) {
        eng::log::print(eng::format("[CloudSave] 创建云端档案 %s -> %s", name, path));
        g_creating.insert(name);
        sdk->show_status(eng::format("云存档：上传 %s（首次创建）", name));
        mark_pending(tree, name);
        transfer_steps::reached("cloud_upload_marked");
        sdk->cs_create(name, path);
    } else {
        eng::log::print(eng::format("[CloudSave] 更新云端档案 %s (uuid=%s)", name, uuid));
        sdk->show_status(eng::format("云存档：上传 %s（更新）", name));
        mark_pending(tree, name);
        transfer_steps::reached("cloud_upload_marked");
        sdk->cs_update(uuid, name, path);
    }
}

/// A listed time as whole seconds; millisecond times are scaled down.
int64_t listed_seconds(const eng::Dict& entry) {
    int64_t t = 0;
    for (std::string_view key : {"modifiedTime", "updatedAt", "modified_time"}) {
        if (const eng::Var* v = entry.find(eng::Var(key)); v && v->is_num()) {
            t = v->as_int();
            break;
        }
    }
    return t > MILLISECOND_TIMES_FROM ? t / 1000 : t;
}

int64_t local_saved_at(std::string_view name) {
    eng::Var v = read_json(local_path(name));
    return v.is_dict() ? eng::whole(v.as_dict(), "saved_at", 0) : 0;
}

void put_in_memory(const std::string& name, const eng::Dict& record) {
    if (name == ARCHIVE_SAVE) {
        cloud_buffer::set_memory_save(record);
    } else if (name == ARCHIVE_CAPSULE) {
        cloud_buffer::set_memory_capsule(record);
        cloud_buffer::set_capsule_resolved(true);
        time_capsule::load_capsule();
    }
}

/// This account's own upload of `name`, not yet confirmed, that the listing does not beat:
/// the cloud copy is the same or older, so the local one stays and is sent again.
bool keeps_unconfirmed_copy(const eng::SceneTree* tree, const std::string& name, const eng::Dict& entry) {
    const eng::Dict file = read_pending_file();
    if (eng::text(file, "open_id") != current_open_id(tree) || current_open_id(tree).empty()) return false;
    for (const auto& [marked, when] : pending_marks(file)) {
        if (marked != name) continue;
        if (listed_seconds(entry) > when) return false;
        if (!cloud_buffer::is_android()) return true;
        // On a phone the local copy is the one written for the upload.
        eng::Var copy = state_file::read(upload_copy_kind(name)).value;
        if (!copy.is_dict()) return false;
        put_in_memory(name, copy.as_dict());
        eng::log::print("[CloudSave] 未确认的上传比云端新，保留本地副本 -> " + name);
        return true;
    }
    return false;
}

void decide_download(const eng::SceneTree* tree, const std::string& name, const eng::Dict& entry, bool* kept) {
    const std::string uuid = eng::text(entry, "uuid");
    const std::string file_id = eng::text(archives().get(eng::Var(name)).as_dict(), "fileId");
    if (keeps_unconfirmed_copy(tree, name, entry)) {
        *kept = true;
        return;
    }
    TapTapSDK* sdk = facade(tree);
    if (!sdk) return;
    if (cloud_buffer::is_android()) {
        sdk->cs_get_data(uuid, file_id, name);
        return;
    }
    const std::string path = local_path(name);
    if (path.empty()) return;
    if (!eng::files::exists(path) || listed_seconds(entry) > local_saved_at(name)) sdk->cs_get_data(uuid, file_id, name);
}

}  // namespace

void upload_all_guarded(const eng::SceneTree* tree) { upload_all(tree); }

void upload_capsule_guarded(const eng::SceneTree* tree) { upload_capsule(tree); }

void upload_all(const eng::SceneTree* tree) {
    if (!logged_in(tree)) {
        if (TapTapSDK* sdk = facade(tree)) sdk->show_status("云存档：未登录，已排队（点主菜单「TapTap 登录」后再传）");
        enqueue("upload_all");
        return;
    }
    upload_one(tree, std::string(ARCHIVE_SAVE));
    upload_one(tree, std::string(ARCHIVE_CAPSULE));
}

void upload_capsule(const eng::SceneTree* tree) {
    if (!facade(tree)) return;
    if (!logged_in(tree)) {
        enqueue("upload_capsule");
        return;
    }
    upload_one(tree, std::string(ARCHIVE_CAPSULE));
}

void download_on_startup(const eng::SceneTree* tree) {
    if (logged_in(tree)) facade(tree)->cs_list();
}

void flush_queue(const eng::SceneTree* tree) {
    if (!eng::files::exists(state_file::file_path(queue_kind()))) return;
    const eng::Array queue = read_queue();
    if (!queue.empty()) {
        eng::log::print(eng::format("[CloudSave] 登录后补传离线队列 (%d 项)", int64_t(queue.size())));
        upload_all(tree);
    }
    state_file::write(queue_kind(), eng::Array());
}

void retry_pending(const eng::SceneTree* tree) {
    const auto marks = pending_marks(read_pending_file());
    if (marks.empty()) {
        g_pending.clear();
        return;
    }
    if (!logged_in(tree)) return;
    for (const auto& [name, when] : marks) g_pending.insert(name);
    eng::log::print("[CloudSave] 启动补传：上次有未确认上传 " + joined(g_pending));
    upload_all(tree);
}

bool uploads_pending() { return !g_pending.empty(); }

bool upload_queued() { return !read_queue().empty(); }

std::string save_uuid() { return eng::text(archives().get(eng::Var(ARCHIVE_SAVE)).as_dict(), "uuid"); }

eng::Array archive_summaries() {
    eng::Array out;
    for (const auto& [name, record] : archives()) {
        const std::string uuid = eng::text(record.as_dict(), "uuid");
        if (!uuid.empty()) out.push_back(eng::Dict{{"name", name}, {"uuid", uuid}});
    }
    return out;
}

void clear_memory() {
    cloud_buffer::clear_memory();
    g_pending.clear();
    g_creating.clear();
    g_again.clear();
    g_retry_armed = true;
}

void delete_local_files() {
    for (std::string_view name : {ARCHIVE_SAVE, ARCHIVE_CAPSULE}) state_file::remove(upload_copy_kind(name));
    state_file::remove(pending_kind());
    state_file::remove(queue_kind());
    g_pending.clear();
}

void _store_uuid(const std::string& name, const std::string& uuid, const std::string& file_id) {
    if (name.empty()) return;
    archives().set(eng::Var(name), eng::Dict{{"uuid", uuid}, {"fileId", file_id}});
}

void _on_upload_ok(const eng::SceneTree* tree, const std::string& name) {
    if (name.empty()) return;
    g_creating.erase(name);
    g_pending.erase(name);
    eng::log::print(eng::format("[CloudSave] 上传确认 %s（pending 余 %s，hits 清零）", name, joined(g_pending)));
    eng::Dict file = read_pending_file();
    if (file.find(eng::Var(name))) {
        file.erase(eng::Var(name));
        write_pending_file(file);
    }
    // A save made while the archive was being created goes up now, over that archive.
    if (g_again.erase(name) && logged_in(tree)) upload_one(tree, name);
}

void _on_upload_failed() {
    // The error names no archive: every creation under way may have failed, so the next
    // upload creates again; what waited for them goes with the next save.
    g_creating.clear();
    g_again.clear();
}

void _on_archive_list(const eng::SceneTree* tree, const eng::Array& entries) {
    bool capsule_listed = false;
    bool kept = false;
    size_t others = 0;
    for (const eng::Var& entry : entries) {
        if (!entry.is_dict()) continue;
        const eng::Dict e = entry.as_dict();
        const eng::Var* name = e.find("name");
        const eng::Var* uuid = e.find("uuid");
        if (!name || !uuid || !name->is_text() || name->as_text().empty()) continue;
        // Other archives are only remembered; a listing of thousands keeps the table small.
        const bool ours = name->as_text() == ARCHIVE_SAVE || name->as_text() == ARCHIVE_CAPSULE;
        if (!ours && ++others > MAX_FILE_ENTRIES) continue;
        std::string file_id;
        if (const eng::Var* f = e.find("fileId"); f && !f->is_null()) file_id = f->as_text();
        else if (const eng::Var* g = e.find("file_id"); g && !g->is_null()) file_id = g->as_text();
        _store_uuid(name->as_text(), uuid->as_text(), file_id);
        if (name->as_text() == ARCHIVE_CAPSULE) capsule_listed = true;
        decide_download(tree, name->as_text(), e, &kept);
    }
    if (cloud_buffer::is_android()) {
        cloud_buffer::set_download_done(true);
        if (!capsule_listed) cloud_buffer::set_capsule_resolved(true);
        if (TapTapSDK* sdk = facade(tree)) sdk->cloud_save_ready.emit();
    }
    // A copy kept over the cloud's goes up again now; no download may come to do it.
    if (kept && g_retry_armed) {
        g_retry_armed = false;
        retry_pending(tree);
    }
}

void _on_data_received(const eng::SceneTree* tree, const std::string& name, const std::string& bytes) {
    const eng::Var parsed = eng::json::parse_or_null(bytes);
    TapTapSDK* sdk = facade(tree);
    if (cloud_buffer::is_android()) {
        if (parsed.is_dict()) put_in_memory(name, parsed.as_dict());
        if (sdk) sdk->cloud_save_ready.emit();
        eng::log::print("[CloudSave] 云端存档已载入内存（Android）-> " + name);
        if (g_retry_armed) {
            g_retry_armed = false;
            retry_pending(tree);
        }
        return;
    }
    if (!parsed.is_dict()) return;
    const std::string path = local_path(name);
    if (path.empty()) return;
    // A save this game would refuse to open must not take the place of one it can.
    if (name == ARCHIVE_SAVE) {
        if (std::string why = save_system::refusal_of(parsed.as_dict()); !why.empty()) {
            eng::log::warning("[CloudSave] 云端存档无法读取（" + why + "），保留本地 -> " + path);
            return;
        }
    }
    // The chest is written for its owner only, as it writes itself: it may carry the game server's key.
    const auto access = name == ARCHIVE_CAPSULE ? eng::files::FileAccess::OwnerOnly : eng::files::FileAccess::Keep;
    if (!eng::files::write_atomic(path, bytes, access)) {
        eng::log::error("[CloudSave] 无法写入 " + path);
        return;
    }
    eng::log::print("[CloudSave] 云端存档已覆盖本地 -> " + path);
    // A chest already loaded keeps what it shows; the downloaded copy shows from its next reload.
    if (sdk) sdk->show_status("云存档：已拉取 " + name);
}

void set_save_uuid(std::string uuid) {
    eng::Dict record = archives().get(eng::Var(ARCHIVE_SAVE)).as_dict();
    record.set("uuid", std::move(uuid));
    archives().set(eng::Var(ARCHIVE_SAVE), record);
}

void reset() {
    g_archives = blank_table();
    g_pending.clear();
    g_creating.clear();
    g_again.clear();
    g_retry_armed = true;
}

}  // namespace game::cloud_save
