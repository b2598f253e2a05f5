#include "game/startup/legal_doc.h"

#include "engine/core/format.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "engine/core/utf8.h"
#include "engine/io/files.h"
#include "game/startup/data_loader.h"

namespace game {

struct LegalDoc::Request {};

namespace {

// Reads the leading digits of each dot-separated part ("1.2.3-beta" -> 1, 2, 3).
std::vector<int64_t> version_parts(std::string_view v) {
    std::vector<int64_t> parts;
    while (true) {
        size_t dot = v.find('.');
        std::string_view part = v.substr(0, dot);
        int64_t n = 0;
        for (char c : part) {
            if (c < '0' || c > '9') break;
            n = std::min<int64_t>(n * 10 + (c - '0'), int64_t(1) << 40);
        }
        parts.push_back(n);
        if (dot == std::string_view::npos) break;
        v.remove_prefix(dot + 1);
    }
    return parts;
}

std::string setting_text(const eng::Var& config, const char* key) {
    if (!config.is_dict()) return {};
    return eng::text(config.as_dict(), key);
}

}  // namespace

int compare_versions(std::string_view a, std::string_view b) {
    std::vector<int64_t> pa = version_parts(a), pb = version_parts(b);
    size_t n = std::max(pa.size(), pb.size());
    for (size_t i = 0; i < n; ++i) {
        int64_t x = i < pa.size() ? pa[i] : 0, y = i < pb.size() ? pb[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

LegalDoc* legal_doc(const eng::SceneTree* tree) {
    if (!tree) return nullptr;
    return dynamic_cast<LegalDoc*>(tree->shared_node(LEGAL_DOC_NODE));
}

LegalDoc::LegalDoc() : eng::Node(std::string(LEGAL_DOC_NODE)) {
    const std::string config_path(LEGAL_CONFIG_PATH);
    if (eng::files::exists(eng::paths::resolve(config_path))) {
        eng::Var config = DataLoader::load_json(config_path);
        POLICY_URL = setting_text(config, "policy_url");
        PRIVACY_POLICY_URL = setting_text(config, "privacy_policy_url");
    }

    const std::string path(SHIPPED_BUNDLE_PATH);
    if (!eng::files::exists(eng::paths::resolve(path))) {
        eng::log::warning(eng::format("[LegalDoc] 离线政策包缺失：%s", path));
        return;
    }
    eng::Var loaded = DataLoader::load_json(path);
    if (loaded.is_dict()) _bundle = loaded.as_dict();
}

LegalDoc::~LegalDoc() = default;

std::string LegalDoc::text_of(const char* key, std::string_view fallback) const {
    return eng::text(_bundle, key, fallback);
}

std::string LegalDoc::version() const { return text_of("version", "1.0.0"); }
std::string LegalDoc::user_agreement() const { return text_of("user_agreement", ""); }
std::string LegalDoc::privacy_policy() const { return text_of("privacy_policy", ""); }
std::string LegalDoc::age_rating() const { return text_of("age_rating", "12+"); }
std::string LegalDoc::age_rating_desc() const { return text_of("age_rating_desc", ""); }
std::string LegalDoc::operator_name() const { return text_of("operator", ""); }
std::string LegalDoc::copyright_owner() const { return text_of("copyright_owner", ""); }

void LegalDoc::refresh_from_server() {
    if (_http) return;
    if (POLICY_URL.empty()) return;
    // The bundle carries the texts the player agrees to: never take it over a connection
    // that anyone on the way could rewrite.
    if (!POLICY_URL.starts_with("https://")) {
        eng::log::warning("[LegalDoc] 政策包地址不是 HTTPS，已跳过刷新: " + POLICY_URL);
        return;
    }
}

bool LegalDoc::apply_refresh_answer(int status, std::string_view body) {
    if (status != 200) return false;
    if (!eng::utf8::is_valid(body)) return false;
    eng::Var parsed = eng::json::parse_or_null(body);
    if (!parsed.is_dict()) return false;
    eng::Dict answer = parsed.as_dict();
    std::string answer_version = eng::text(answer, "version");
    if (answer_version.empty()) return false;
    // Only a newer bundle replaces the one the player may already have agreed to;
    // an older or replayed answer would roll the texts back.
    if (compare_versions(answer_version, version()) <= 0) return false;
    _bundle = answer;
    legal_updated.emit();
    return true;
}

}  // namespace game
