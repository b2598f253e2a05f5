#include "game/base/data_loader.h"

#include <cmath>
#include <filesystem>
#include <new>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/files.h"
#include "engine/core/format.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"

namespace game {

namespace {

// Path text exactly as the caller gave it -> parsed value (null after a failed parse).
std::unordered_map<std::string, eng::Var> g_cache;
// Paths asked for and not found: said once in the log, looked for again at each ask
// so that a file that appears later is read.
std::unordered_set<std::string> g_missing;

void xor_with_key(std::string& bytes, size_t first) {
    for (size_t i = first; i < bytes.size(); ++i)
        bytes[i] = char(uint8_t(bytes[i]) ^ uint8_t(DataLoader::XENC_KEY[(i - first) % DataLoader::XENC_KEY.size()]));
}

/// Parses the file's bytes; null when they are not JSON or are the literal null.
eng::Var parse_bytes(const std::string& bytes) {
    // The parser reports broken UTF-8 and nesting past its limit as failures.
    return eng::json::parse_or_null(DataLoader::unscramble(bytes));
}

}  // namespace

eng::Var DataLoader::load_json(const std::string& path) {
    if (auto it = g_cache.find(path); it != g_cache.end()) return it->second;

    // No file, a folder, or a file that cannot be read: reported as missing once and
    // not cached, so the next call looks again.
    const auto missing = [&path] {
        if (g_missing.insert(path).second) eng::log::error("DataLoader: 文件不存在: " + path);
        return eng::Var();
    };
    const std::string file = eng::paths::resolve(path);
    std::error_code ec;
    const uintmax_t size = file.empty() ? 0 : std::filesystem::file_size(file, ec);
    if (file.empty() || ec) return missing();

    eng::Var value;
    if (size <= uintmax_t(MAX_DATA_FILE_BYTES)) {
        try {
            std::optional<std::string> bytes = eng::files::read_file(file);
            if (!bytes) return missing();
            value = parse_bytes(*bytes);
        } catch (const std::bad_alloc&) {
            value = eng::Var();
        }
    }
    if (value.is_null()) eng::log::error("DataLoader: JSON 解析失败: " + path);
    g_missing.erase(path);
    g_cache[path] = value;
    return value;
}

eng::Var DataLoader::get_config(const std::string& path) { return load_json(path); }

void DataLoader::prefetch() {
    for (std::string_view path : PREFETCH_LIST) load_json(std::string(path));
}

bool DataLoader::is_scrambled(std::string_view bytes) { return bytes.starts_with(XENC_MAGIC); }

std::string DataLoader::scramble(std::string_view plain) {
    std::string out;
    out.reserve(XENC_MAGIC.size() + plain.size());
    out += XENC_MAGIC;
    out += plain;
    xor_with_key(out, XENC_MAGIC.size());
    return out;
}

std::string DataLoader::unscramble(std::string_view bytes) {
    if (!is_scrambled(bytes)) return std::string(bytes);
    std::string out(bytes.substr(XENC_MAGIC.size()));
    xor_with_key(out, 0);
    return out;
}

void DataLoader::clear_cache_for_tests() {
    g_cache.clear();
    g_missing.clear();
}

eng::Dict checked_rows(const eng::Dict& table, std::string_view path, std::string_view rows, RowRule rule) {
    if (!rule) return table;
    const eng::Var* held = rows.empty() ? nullptr : table.find(eng::Var(rows));
    if (!rows.empty() && (!held || !held->is_dict())) return table;
    const eng::Dict all = rows.empty() ? table : held->as_dict();
    eng::Dict kept;
    for (const auto& [id, held_row] : all) {
        eng::Var row = held_row;
        if (const std::string why = rule(path, id.as_text(), row); !why.empty()) row_note(path, id.as_text(), why);
        kept.set(id, row);
    }
    if (rows.empty()) return kept;
    eng::Dict out = table.duplicate();
    out.set(eng::Var(rows), kept);
    return out;
}

void row_note(std::string_view path, std::string_view id, std::string_view why) {
    eng::log::warning(eng::format("数据表 %s 的「%s」有误：%s，按默认值读取", path, eng::log::printable(id), why));
}

std::string row_is_object(const eng::Var& row) {
    if (!row.is_dict()) return "不是对象";
    return row.as_dict().empty() ? "是空对象" : std::string();
}

std::string number_at_least(const eng::Dict& row, std::string_view key, double least) {
    const eng::Var* v = row.find(eng::Var(key));
    if (!v) return {};
    if (v->is_num() && std::isfinite(v->as_real()) && v->as_real() >= least) return {};
    return eng::format("%s 应为不小于 %s 的数字", key, eng::Var(least).to_string());
}

eng::Dict KeptTable::get(std::string_view failure_message) {
    if (loaded_) return table_;
    eng::Var parsed = DataLoader::load_json(path_);
    if (!parsed.is_dict()) {
        if (!failure_message.empty()) eng::log::error(std::string(failure_message) + path_);
        return eng::Dict();
    }
    table_ = checked_rows(parsed.as_dict(), path_, rows_, rule_);
    loaded_ = true;
    return table_;
}

void KeptTable::reset() {
    table_ = eng::Dict();
    loaded_ = false;
}

}  // namespace game
