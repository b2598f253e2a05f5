#include "game/startup/legal_doc.h"

#include "engine/core/files.h"
#include "engine/core/format.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "engine/core/utf8.h"
#include "engine/net/http_service.h"
#include "game/base/data_loader.h"
#include "game/base/save_system.h"

namespace game {

namespace {

// A legal bundle is a few pages of text; anything far larger is not one.
constexpr size_t MAX_BUNDLE_BYTES = size_t(1) << 20;

std::string setting_text(const eng::Var& config, const char* key) {
    if (!config.is_dict()) return {};
    return eng::text(config.as_dict(), key);
}

}  // namespace

LegalDoc* legal_doc(const eng::SceneTree* tree) {
    if (!tree) return nullptr;
    return dynamic_cast<LegalDoc*>(tree->shared_node(LegalDoc::NODE_NAME));
}

LegalDoc::LegalDoc() : eng::Node(std::string(LegalDoc::NODE_NAME)) {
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
    if (!tree()) return;

    eng::HttpRequest request;
    request.url = POLICY_URL;
    request.timeout_seconds = REFRESH_TIMEOUT_SEC;
    request.ca_cert_path = POLICY_CA_CERT;
    request.max_body_bytes = MAX_BUNDLE_BYTES;
    // Owned by this node: a freed LegalDoc gets no reply.
    _http = tree()->service<eng::HttpService>().request(this, std::move(request), [this](const eng::HttpReply& reply) {
        _http = 0;
        apply_refresh_answer(reply.replied() ? reply.status : 0, reply.body);
    });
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
    if (save_system::version_cmp(answer_version, version()) <= 0) return false;
    _bundle = answer;
    legal_updated.emit();
    return true;
}

}  // namespace game
