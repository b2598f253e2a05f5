/*
 * Takes the player from launch to the home screen through a stack of layers that share one
 * full-window control. The home screen is built first, and the splash and the consent gate go on
 * top of it, so finishing a step only means hiding its layer. The frame step runs the splash
 * countdown and then hands over to the consent gate or directly to the store gate's boot; agreeing
 * to the documents leads to that same boot. From there the store gate works the log-in layer
 * through the small setters here, which do nothing until that layer is built. The legal texts and
 * the SDK are looked up under the root, so those nodes have to be added before the menu opens.
 */
#include "game/startup/main_menu.h"

#include <cmath>

#include "engine/core/format.h"
#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "engine/core/utf8.h"
#include "engine/platform/os.h"
#include "engine/scene/script_registry.h"
#include "engine/ui/rich_text_label.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/texture_rect.h"
#include "game/base/data_loader.h"
#include "game/startup/character_select.h"
#include "game/startup/legal_consent.h"
#include "game/startup/legal_doc.h"
#include "game/startup/menu_widgets.h"
#include "game/startup/warmup.h"
#include "game/store_platform/anti_addiction.h"
#include "game/store_platform/fake_store_plugin.h"
#include "game/store_platform/store_plugin.h"
#include "game/store_platform/taptap_sdk.h"
#include "game/world/table_check.h"

namespace game {

using namespace eng::ui;
using namespace game::menu_ui;

namespace {

// Fully opaque, because the home screen is already shown underneath while the splash is up.
constexpr Color SPLASH_BG{0.06f, 0.07f, 0.1f, 1.0f};
// Wrapped lines in a centred column need a width of their own.
constexpr float SPLASH_TEXT_WIDTH = 760.0f;
// Counted in characters, without the dots that cut_summary appends.
constexpr int64_t SUMMARY_CHARS = 300;
constexpr std::string_view EMPTY_BODY_TEXT = "内容暂时无法加载，请稍后重试，或在浏览器查看最新版。";

// Time is summed frame by frame; a hair of rounding must not cost the player a frame.
constexpr double TIME_EPSILON = 1e-9;

// Measured and cut through the utf8 helpers: a Chinese character takes three bytes, so a cut by
// bytes could split one. A text of 300 characters comes back whole; one of 301 becomes its first
// 300 plus the dots.
std::string cut_summary(const std::string& text) {
    if (eng::utf8::length(text) <= SUMMARY_CHARS) return text;
    return eng::utf8::left(text, SUMMARY_CHARS) + "……";
}

bool blank(const std::string& text) { return eng::utf8::trim(text).empty(); }

}  // namespace

MainMenu::MainMenu() : Control("MainMenu") {}
MainMenu::~MainMenu() = default;

// These look-ups go through the tree on each call and keep no pointer. Callers test the result for
// null and carry on without the node.
TapTapSDK* MainMenu::_ttsdk() const { return taptap_sdk(tree()); }
LegalDoc* MainMenu::_legal() const { return legal_doc(tree()); }
StorePlugin* MainMenu::_ttplug() const { return store_plugin(tree()); }
CharacterSelect* MainMenu::select() const { return _select.get(); }

// False before the splash is built as well as after it is hidden. The frame step relies on this to
// stop the countdown.
bool MainMenu::splash_visible() const { return _splash && _splash->is_visible(); }
bool MainMenu::consent_visible() const { return _consent_gate && _consent_gate->is_visible(); }

void MainMenu::_ready() {
    set_full_rect();
    mouse_filter = MouseFilter::Ignore;

    // The build order is the stacking order. The slot is read right after the home screen is
    // added, so the character select later lands above home but below the splash and the consent
    // gate.
    _build_home();
    // The character select (its cards, pictures and 3D preview) is built when first opened,
    // in this place among the screens.
    _select_slot = child_count();
    _build_splash();
    _build_consent_gate();
    // The character select does not exist yet, so this only shows home, ready behind the splash.
    _show_home();
}

void MainMenu::_process(double delta) {
    // The first frame shows the splash as soon as the window is up: the warm-up and the
    // tables start on the frame after it, behind the splash's three seconds.
    const bool first_process = !_db_warmed;
    // The flag is read once at the top because it is set further down, and both first-frame blocks
    // must run in the same call. The paths are queued before the pump so that it already has work
    // on this frame.
    if (first_process) _start_warmup();
    warmup::pump();
    _gate.process(delta);

    if (splash_visible()) {
        _splash_timer -= delta;
        // Rounds up, so 2.3 seconds left reads as 3. Taking off the epsilon first makes a leftover
        // such as 2.0000000001 read as 2, not 3. A long frame can push the timer below zero, which
        // the lower bound shows as 0.
        int seconds = std::max(0, int(std::ceil(_splash_timer - TIME_EPSILON)));
        if (_splash_count) _splash_count->set_text(eng::format("（请阅读，%d 秒后继续）", seconds));
        // Hiding the splash makes splash_visible() false, so the countdown ends here and
        // _after_splash runs a single time.
        if (_splash_timer <= TIME_EPSILON) {
            _splash->hide();
            _after_splash();
        }
    }

    // Comes after the splash step, so the heavier table work does not delay this frame's countdown
    // text.
    if (first_process) {
        _db_warmed = true;
        DataLoader::prefetch();
        table_check::report_unknown_ids_once();
        warmup::warm_static_data();
        warmup::add(warmup::warm_ui_texture_paths(), true);
    }

    if (CharacterSelect* s = select()) s->spin(delta);
}

// ---- splash ----------------------------------------------------------------

void MainMenu::_build_splash() {
    auto* splash = make_child<Control>("Splash");
    splash->set_full_rect();
    // The splash swallows clicks, which keeps the home buttons below it from being pressed. Its
    // background and containers ignore the mouse and leave that to this one control.
    splash->mouse_filter = MouseFilter::Stop;
    _splash = splash;
    _splash_timer = SPLASH_SECONDS;

    auto* bg = splash->make_child<ColorRect>("Background", SPLASH_BG);
    bg->set_full_rect();
    bg->mouse_filter = MouseFilter::Ignore;

    auto* center = splash->make_child<CenterContainer>("Center");
    center->set_full_rect();
    center->mouse_filter = MouseFilter::Ignore;
    auto* column = center->make_child<VBoxContainer>("Column");
    column->set_separation(24);
    column->mouse_filter = MouseFilter::Ignore;

    column->add_child(_make_label("健康忠告", 38, COLOR_GOLD));
    for (const char* line : {"抵制不良游戏 拒绝盗版游戏", "注意自我保护 谨防受骗上当", "适度游戏益脑 沉迷游戏伤身",
                             "合理安排时间 享受健康生活"}) {
        auto label = _make_label(line, 26, COLOR_TEXT);
        label->set_autowrap_mode(AutowrapMode::Word);
        label->set_custom_minimum_size({SPLASH_TEXT_WIDTH, 0});
        column->add_child(std::move(label));
    }
    column->add_child(_make_label("适龄提示：12+\u3000本游戏适合 12 周岁以上用户", 20, COLOR_GOLD));
    // Starts empty; the first frame step writes the seconds into it.
    auto count = _make_label("", 14, COLOR_DIM);
    count->set_name("SplashCount");
    _splash_count = column->add_child(std::move(count));
}

// With a LegalDoc present and no consent on record, the boot waits for _on_consent_agree, so the
// platform is not started before the player agrees. Without a LegalDoc there is nothing to agree
// to, and the boot follows at once.
void MainMenu::_after_splash() {
    if (_legal() && !_consent_agreed()) _show_consent();
    else _gate._boot_taptap();
}

bool MainMenu::_consent_agreed() const { return legal_consent::_consent_agreed(); }

// ---- consent gate ------------------------------------------------------------

std::string MainMenu::_privacy_summary() const {
    LegalDoc* legal = _legal();
    // A text of nothing but white space has nothing to summarise: no heading over an empty body.
    auto summary_of = [](const std::string& text) { return blank(text) ? std::string() : cut_summary(text); };
    std::string agreement = legal ? summary_of(legal->user_agreement()) : "";
    std::string policy = legal ? summary_of(legal->privacy_policy()) : "";
    std::string url = legal ? legal->privacy_policy_url() : "";

    // Blocks are joined by one line break below. The policy brings two more only when the
    // agreement stands before it, so a policy on its own starts at the top without blank lines.
    std::vector<std::string> blocks;
    if (!agreement.empty()) blocks.push_back("[b]【用户协议（摘要）】[/b]\n" + agreement);
    if (!policy.empty()) blocks.push_back(std::string(agreement.empty() ? "" : "\n\n") + "[b]【隐私政策（摘要）】[/b]\n" + policy);
    if (blocks.empty()) blocks.push_back("完整内容可点击下方按钮查看。");

    std::string tail = "\n\n[color=#c9a24b]以上为摘要，点下方按钮查看全文。";
    // The address is both the visible text and the link target. A click passes it to
    // _on_legal_meta, which sends web addresses to the browser.
    if (!url.empty()) tail += "最新版：[url=" + url + "][u]" + url + "[/u][/url]";
    tail += "[/color]";
    blocks.push_back(tail);

    std::string out;
    for (size_t i = 0; i < blocks.size(); ++i) out += (i ? "\n" : "") + blocks[i];
    return out;
}

void MainMenu::_build_consent_gate() {
    ModalLayer m = make_modal_layer(*this, "ConsentGate", 0.92f, {560, 0}, 14);
    _consent_gate = m.layer;
    // Built hidden in _ready and shown by _show_consent only if the player still has to agree.
    m.layer->hide();

    m.column->add_child(_make_label("隐私政策与用户协议", 24, COLOR_GOLD));
    for (const char* line : {"欢迎来到《夜巡手札》。使用前请阅读并同意《用户协议》与《隐私政策》。",
                             "我们依据国家规定落实实名认证与防沉迷管理，并严格保护您的个人信息。"}) {
        auto label = _make_label(line, 15, COLOR_TEXT, false);
        label->set_autowrap_mode(AutowrapMode::Word);
        m.column->add_child(std::move(label));
    }

    // Taken once, when the gate is built. The full-text overlay reads the documents again each
    // time it opens.
    _summary = _privacy_summary();
    auto* scroll = m.column->make_child<ScrollContainer>("SummaryScroll");
    scroll->set_custom_minimum_size({0, 220});
    scroll->horizontal_scroll_mode = ScrollMode::Disabled;
    auto* summary = scroll->make_child<RichTextLabel>("Summary");
    summary->set_h_size_flags(SIZE_EXPAND_FILL);
    // The label grows to the full height of its text, and the 220-high scroll area around it does
    // the scrolling. With sideways scrolling off, the text has to wrap to the width.
    summary->set_fit_content(true);
    summary->set_font_size(13);
    summary->set_default_color(COLOR_TEXT);
    summary->set_text(_summary);
    // The label must receive clicks for its links, yet wheel movement still has to reach the
    // scroll container around it.
    summary->mouse_filter = MouseFilter::Pass;
    summary->meta_clicked.connect([this](const std::string& target) { _on_legal_meta(target); }, this);

    auto* row = m.column->make_child<HBoxContainer>("LegalButtons");
    row->alignment = BoxAlignment::Center;
    row->set_separation(12);
    row->mouse_filter = MouseFilter::Ignore;
    // The second string of each pair is the key that _open_legal_overlay compares, as well as the
    // overlay's heading. Change it in both places or the button opens the wrong document.
    for (auto [text, title] : {std::pair{"《用户协议》全文", "用户协议"}, std::pair{"《隐私政策》全文", "隐私政策"}}) {
        auto* button = row->add_child(_make_button(text, 200, 36, 14));
        std::string t = title;
        button->pressed.connect([this, t] { _open_legal_overlay(t); }, this);
    }

    auto agree = _make_button("同意并继续", 240, 46, 18);
    set_gold_text(*agree);
    agree->set_h_size_flags(SIZE_SHRINK_CENTER);
    agree->pressed.connect([this] { _on_consent_agree(); }, this);
    m.column->add_child(std::move(agree));

    auto refuse = _make_button("不同意（退出游戏）", 240, 40, 16);
    refuse->set_h_size_flags(SIZE_SHRINK_CENTER);
    // Refusing records nothing, so a later launch asks again.
    refuse->pressed.connect([this] { quit_game(); }, this);
    m.column->add_child(std::move(refuse));
}

void MainMenu::_show_consent() {
    if (_consent_gate) _consent_gate->show();
}

// Anything that is not a web address is treated as a document title, so a link target of 隐私政策
// opens the policy overlay.
void MainMenu::_on_legal_meta(const std::string& target) {
    if (target.starts_with("http://") || target.starts_with("https://")) eng::os::open_url(target);
    else _open_legal_overlay(target);
}

void MainMenu::_on_consent_agree() {
    // The version is stored with the consent; without a LegalDoc an empty one is written.
    LegalDoc* legal = _legal();
    // A folder that cannot be written only means the question comes again next time.
    legal_consent::write_consent(legal ? legal->version() : "");
    if (_consent_gate) _consent_gate->hide();
    _gate._boot_taptap();
}

// Each call builds a fresh layer and its close button frees it, so nothing is kept between
// openings. A title that matches neither document shows the age-rating text.
void MainMenu::_open_legal_overlay(const std::string& title) {
    LegalDoc* legal = _legal();
    std::string body;
    if (legal) {
        if (title == "用户协议") body = legal->user_agreement();
        else if (title == "隐私政策") body = legal->privacy_policy();
        else body = legal->age_rating_desc();
    }
    // Covers both a missing LegalDoc and a document of white space only, so the overlay does not
    // open empty.
    if (blank(body)) body = std::string(EMPTY_BODY_TEXT);

    ModalLayer m = make_modal_layer(*this, "LegalOverlay", 0.94f, {720, 0}, 12);
    m.column->add_child(_make_label(title, 22, COLOR_GOLD));

    auto* scroll = m.column->make_child<ScrollContainer>("BodyScroll");
    scroll->set_custom_minimum_size({0, 440});
    scroll->horizontal_scroll_mode = ScrollMode::Disabled;
    auto* text = scroll->make_child<RichTextLabel>("Body");
    text->set_h_size_flags(SIZE_EXPAND_FILL);
    text->set_fit_content(true);
    text->set_font_size(14);
    text->set_default_color(COLOR_TEXT);
    text->set_text(body);
    text->mouse_filter = MouseFilter::Pass;

    std::string url = legal ? legal->privacy_policy_url() : "";
    // Only the privacy policy has an address to show. It is a plain label here, not a clickable
    // link.
    if (title == "隐私政策" && !url.empty()) {
        auto line = _make_label("最新版（浏览器打开）：" + url, 13, COLOR_DIM, false);
        line->set_autowrap_mode(AutowrapMode::Word);
        m.column->add_child(std::move(line));
    }

    auto close = _make_button("关 闭", 200, 42, 16);
    close->set_h_size_flags(SIZE_SHRINK_CENTER);
    // The handler holds a NodeRef, so a press after the overlay is gone finds null. The freeing is
    // queued because the button being pressed is itself inside the overlay.
    eng::NodeRef<Control> overlay(m.layer);
    close->pressed.connect([overlay] {
        if (Control* o = overlay.get()) o->queue_free();
    }, this);
    m.column->add_child(std::move(close));
}

// ---- the log-in gate and the block dialog -----------------------------------------

void MainMenu::_build_login_gate() {
    // Later calls reuse the layer. They restore the mouse filter because
    // set_login_gate_shown(false) turns it to Ignore; the message and the button visibility stay
    // as last set.
    if (Control* gate = _login_gate.get()) {
        gate->show();
        gate->mouse_filter = MouseFilter::Stop;
        return;
    }
    ModalLayer m = make_modal_layer(*this, "LoginGate", 0.74f, {440, 0}, 16);
    _login_gate = m.layer;
    m.column->add_child(_make_label("需要登录", 26, COLOR_GOLD));

    auto message = _make_label(std::string(StoreGate::GATE_DEFAULT_TEXT), 15, COLOR_DIM);
    message->set_autowrap_mode(AutowrapMode::Word);
    _login_gate_msg = m.column->add_child(std::move(message));

    // The width follows from the fixed height and the artwork's aspect ratio, and the fallback
    // button takes the same size.
    const glm::vec2 size(float(StoreGate::TAPTAP_LOGIN_BTN_H * StoreGate::TAPTAP_LOGIN_BTN_ASPECT), float(StoreGate::TAPTAP_LOGIN_BTN_H));
    std::string error;
    std::string file = eng::paths::resolve(StoreGate::TAPTAP_LOGIN_TEX);
    // An unresolved path or a failed load both leave the image null and lead to the plain button.
    std::shared_ptr<ImageTexture> image = file.empty() ? nullptr : ImageTexture::load(file, &error);
    Control* login = nullptr;
    if (image) {
        auto button = std::make_unique<TextureButton>("TapTapLoginBtn");
        // All five states share one picture, so the button looks the same whether hovered, pressed
        // or disabled.
        button->texture_normal = button->texture_pressed = button->texture_hover = image;
        button->texture_disabled = button->texture_focused = image;
        // Lets the minimum size below decide how large the button is, whatever the resolution of
        // the picture.
        button->ignore_texture_size = true;
        button->stretch_mode = StretchMode::KeepAspectCentered;
        button->set_custom_minimum_size(size);
        button->focus_mode = FocusMode::None;
        button->pressed.connect([this] { _gate.on_login_pressed(); }, this);
        login = m.column->add_child(std::move(button));
    } else {
        // The platform's artwork is not in this build: a plain button in its place keeps the gate usable.
        auto button = _make_button("TapTap 登录", size.x, size.y, 17);
        // Both variants carry the same node name and the same handler, so the rest of the code
        // need not know which was built.
        button->set_name("TapTapLoginBtn");
        button->pressed.connect([this] { _gate.on_login_pressed(); }, this);
        login = m.column->add_child(std::move(button));
    }
    login->set_h_size_flags(SIZE_SHRINK_CENTER);
    _gate_login_btn = login;

    auto quit = _make_button("退出游戏", 200, 44, 17);
    quit->set_h_size_flags(SIZE_SHRINK_CENTER);
    // Hidden at first; the store gate reveals it through set_quit_button_visible.
    quit->hide();
    quit->pressed.connect([this] { quit_game(); }, this);
    _gate_quit_btn = m.column->add_child(std::move(quit));
}

// Tells whether the layer exists, not whether it can be seen: it stays true while the gate is
// hidden.
bool MainMenu::login_gate_built() const { return bool(_login_gate); }

// Visibility and mouse filter change together, so a hidden gate does not hold on to input. Before
// the gate is built the call has no effect.
void MainMenu::set_login_gate_shown(bool shown) {
    Control* gate = _login_gate.get();
    if (!gate) return;
    gate->set_visible(shown);
    gate->mouse_filter = shown ? MouseFilter::Stop : MouseFilter::Ignore;
}

void MainMenu::set_login_gate_message(const std::string& text) {
    if (Label* msg = _login_gate_msg.get()) msg->set_text(text);
}

void MainMenu::set_login_button_visible(bool visible) {
    if (Control* b = _gate_login_btn.get()) b->set_visible(visible);
}

void MainMenu::set_quit_button_visible(bool visible) {
    if (Button* b = _gate_quit_btn.get()) b->set_visible(visible);
}

// Quitting is the only button: the dialog has no close, so the player cannot get past it to the
// menu. Each call adds a new layer.
void MainMenu::_block_dialog(const std::string& message) {
    ModalLayer m = make_modal_layer(*this, "BlockDialog", 0.8f, {440, 0}, 14);
    m.column->add_child(_make_label("无法进入游戏", 24, COLOR_GOLD));
    auto text = _make_label(message, 16, COLOR_TEXT);
    text->set_autowrap_mode(AutowrapMode::Word);
    m.column->add_child(std::move(text));
    auto quit = _make_button("退出游戏", 200, 44, 17);
    quit->set_h_size_flags(SIZE_SHRINK_CENTER);
    quit->pressed.connect([this] { quit_game(); }, this);
    m.column->add_child(std::move(quit));
}

std::string MainMenu::_anti_block_text() const { return anti_addiction::block_text(); }

void MainMenu::quit_game() {
    if (eng::SceneTree* t = tree()) t->quit();
}

// ---- entry -------------------------------------------------------------------

void register_main_menu_script() {
    // Screens are built in code; a scene file only names the screen's class.
    eng::scripts::register_script(std::string(MainMenu::SCRIPT_PATH),
                                  [](const eng::Dict&) { return std::make_unique<MainMenu>(); });
}

void open_main_menu(eng::SceneTree& tree) {
    register_main_menu_script();
    // Shared nodes are added only when missing, so opening the menu again keeps the existing ones.
    // They must be in place before the scene change, since _ready reads the legal texts and
    // connects to the SDK.
    if (!store_plugin(&tree)) install_store_plugin_from_command_line(tree);
    if (!taptap_sdk(&tree)) tree.add_shared_node(std::make_unique<TapTapSDK>());
    if (!legal_doc(&tree)) tree.add_shared_node(std::make_unique<LegalDoc>());
    tree.change_scene_to_node(std::make_unique<MainMenu>(), std::string(MainMenu::SCENE_PATH));
}

}  // namespace game
