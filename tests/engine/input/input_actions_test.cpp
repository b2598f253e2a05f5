/*
 * Sends input through two layers: key, mouse and pad events are dispatched into a SceneTree and
 * read back as named actions, and raw SDL events go through SdlInputTranslator, whose returned
 * engine events are inspected. The action tests share a fixture whose Probe node counts, in its
 * frame and physics callbacks, how often an action was just pressed or released. The counters move
 * only while the tree steps, so a test sends input first, steps next and compares last. Bindings
 * sit in one shared InputMap, which the fixture resets on both sides of each test.
 */
#include <gtest/gtest.h>

#include <functional>

#include <SDL.h>

#include "engine/input/input_map.h"
#include "engine/input/sdl_input.h"
#include "engine/ui/test_driver.h"

using namespace eng;

namespace {

// Adds each bool answer as 0 or 1, so a counter of 1 after several steps means that exactly one
// callback saw the edge. Frame and physics hits are kept apart because one tree step can run
// several physics steps or none.
struct Probe : Node {
    using Node::Node;
    std::string action;
    int frame_hits = 0, physics_hits = 0, released = 0;
    void _process(double) override {
        InputState& s = InputState::of(*tree());
        frame_hits += s.is_action_just_pressed(action);
        released += s.is_action_just_released(action);
    }
    void _physics_process(double) override { physics_hits += InputState::of(*tree()).is_action_just_pressed(action); }
};

// Dispatch changes the held state at once, so is_action_pressed can be checked before any step;
// the just-pressed and just-released edges show up in the callbacks of a later step.
void key(SceneTree& tree, int32_t code, bool down, bool echo = false) {
    KeyEvent k;
    k.keycode = code;
    k.pressed = down;
    k.echo = echo;
    input::dispatch(tree, k);
}

struct ActionsTest : ::testing::Test {
    SceneTree tree;
    Probe* probe = nullptr;
    // Two keys on one action let a test release one while the other still holds it. The reset
    // leaves built-in actions such as ui_left in place, and later tests use them without binding
    // them.
    void SetUp() override {
        InputMap::instance().reset();
        InputMap::instance().action_add_key("attack", SDLK_j);
        InputMap::instance().action_add_key("attack", SDLK_k);
        probe = tree.root()->make_child<Probe>("Probe");
        probe->action = "attack";
    }
    // The map outlives the fixture's tree, so bindings added inside a test, such as open_bag or
    // the mouse button, would otherwise reach the next one.
    void TearDown() override { InputMap::instance().reset(); }
};

}  // namespace

TEST_F(ActionsTest, JustPressedOncePerFrameAndOncePerPhysicsStep) {
    key(tree, SDLK_j, true);
    EXPECT_TRUE(InputState::of(tree).is_action_pressed("attack"));
    // One frame long enough for three physics steps: "just" in the first step only, and in the frame.
    tree.step(3.0 / 60.0);
    EXPECT_EQ(probe->physics_hits, 1);
    EXPECT_EQ(probe->frame_hits, 1);
    tree.step(1.0 / 60.0);
    // The key is still down in this second frame, yet both counters stay at 1: holding an action
    // is not pressing it again.
    EXPECT_EQ(probe->frame_hits, 1);
    EXPECT_EQ(probe->physics_hits, 1);
    // A repeat is not a new press; a frame without a physics step carries the press to the next step.
    key(tree, SDLK_j, true, true);
    key(tree, SDLK_j, false);
    tree.step(1.0 / 60.0);
    EXPECT_EQ(probe->released, 1);
    key(tree, SDLK_j, true);
    // One millisecond is shorter than a physics step of 1/60 s, so the frame callback sees the
    // press (2) while the physics counter stays at 1. The full-length step below runs physics and
    // still finds the press waiting.
    tree.step(0.001);
    EXPECT_EQ(probe->frame_hits, 2);
    EXPECT_EQ(probe->physics_hits, 1);
    tree.step(1.0 / 60.0);
    EXPECT_EQ(probe->physics_hits, 2);
}

TEST_F(ActionsTest, TwoKeysHoldOneActionAndActionsMadeAtRunTime) {
    key(tree, SDLK_j, true);
    key(tree, SDLK_k, true);
    // The action is held while at least one of its keys is down, so it ends with the release of k
    // and not with this one.
    key(tree, SDLK_j, false);
    EXPECT_TRUE(InputState::of(tree).is_action_pressed("attack"));
    key(tree, SDLK_k, false);
    EXPECT_FALSE(InputState::of(tree).is_action_pressed("attack"));

    InputMap::instance().action_add_key("open_bag", SDLK_b);
    KeyEvent b;
    b.keycode = SDLK_b;
    b.pressed = true;
    // Judges the event alone against the bindings. Nothing is dispatched, so the held state plays
    // no part; an echo matches only when the last argument allows it.
    EXPECT_TRUE(InputMap::instance().is_action_press(b, "open_bag"));
    EXPECT_FALSE(InputMap::instance().is_action_press(b, "attack"));
    b.echo = true;
    EXPECT_FALSE(InputMap::instance().is_action_press(b, "open_bag"));
    EXPECT_TRUE(InputMap::instance().is_action_press(b, "open_bag", true));
    KeyEvent left;
    left.keycode = SDLK_LEFT;
    left.pressed = true;
    EXPECT_TRUE(InputMap::instance().is_action_press(left, "ui_left"));
    InputMap::instance().erase_action("open_bag");
    EXPECT_FALSE(InputMap::instance().has_action("open_bag"));
}

TEST(SdlInput, FingersTextBackKeyAndEmulatedMouse) {
    // One translator serves all the finger events, because the table from SDL finger ids to small
    // indexes is state it keeps between calls.
    SdlInputTranslator tr;
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 9001;
    e.tfinger.x = 0.5f;
    e.tfinger.y = 0.25f;
    auto ev = tr.translate(e, {1280, 720});
    ASSERT_EQ(ev->kind, InputEvent::Kind::Touch);
    auto* t = static_cast<TouchEvent*>(ev.get());
    EXPECT_EQ(t->index, 0);
    // SDL gives finger positions as fractions of the window: 0.5 * 1280 = 640 and 0.25 * 720 =
    // 180.
    EXPECT_EQ(t->position, glm::vec2(640, 180));
    e.tfinger.fingerId = 42;
    EXPECT_EQ(static_cast<TouchEvent*>(tr.translate(e, {1280, 720}).get())->index, 1);
    e.type = SDL_FINGERUP;
    e.tfinger.fingerId = 9001;
    // Called for its effect only: lifting finger 9001 frees index 0. Finger 42 keeps index 1, so
    // the next new finger takes 0 and not 2.
    tr.translate(e, {1280, 720});
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 7;
    EXPECT_EQ(static_cast<TouchEvent*>(tr.translate(e, {1280, 720}).get())->index, 0);  // the freed index
    // Touches SDL makes up from a real mouse would be handled a second time.
    e.tfinger.touchId = SDL_MOUSE_TOUCHID;
    EXPECT_EQ(tr.translate(e, {1280, 720}), nullptr);
    e.type = SDL_FINGERMOTION;
    EXPECT_EQ(tr.translate(e, {1280, 720}), nullptr);

    SDL_Event m{};
    m.type = SDL_MOUSEBUTTONDOWN;
    // SDL puts this id on mouse events it makes from touches. Such an event is still translated,
    // but marked as emulated so that a receiver can tell it from a real mouse.
    m.button.which = SDL_TOUCH_MOUSEID;
    m.button.button = 1;
    m.button.clicks = 2;
    auto mb = tr.translate(m, {1280, 720});
    EXPECT_TRUE(mb->emulated);
    EXPECT_TRUE(static_cast<MouseButtonEvent*>(mb.get())->double_click);

    SDL_Event k{};
    k.type = SDL_KEYDOWN;
    k.key.keysym.sym = SDLK_AC_BACK;
    EXPECT_EQ(tr.translate(k, {1, 1})->kind, InputEvent::Kind::Back);
    k.key.repeat = 1;
    EXPECT_EQ(tr.translate(k, {1, 1}), nullptr);  // a held back key goes back once
    k.key.repeat = 0;
    k.type = SDL_KEYUP;
    // Back is sent on the key going down, so the release gives no event.
    EXPECT_EQ(tr.translate(k, {1, 1}), nullptr);

    // SDL_Event is a union, so the type decides which member is read: edit for text still being
    // composed, text for text that is final. They land in different fields of the same engine
    // event.
    SDL_Event text{};
    text.type = SDL_TEXTEDITING;
    std::snprintf(text.edit.text, sizeof text.edit.text, "%s", "ye");
    auto comp = tr.translate(text, {1, 1});
    EXPECT_EQ(static_cast<TextInputEvent*>(comp.get())->composing, "ye");
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "夜");
    EXPECT_EQ(static_cast<TextInputEvent*>(tr.translate(text, {1, 1}).get())->text, "夜");
}

TEST_F(ActionsTest, AControllersDpadAndStickHoldTheNavigationActions) {
    InputState& s = InputState::of(tree);
    // Builds engine events directly, without the SDL translator, so what is checked here is how
    // the action state itself treats buttons and stick values.
    auto button = [&](int b, bool down) {
        JoypadButtonEvent e;
        e.button = b;
        e.pressed = down;
        input::dispatch(tree, e);
    };
    auto axis = [&](int a, float v) {
        JoypadMotionEvent e;
        e.axis = a;
        e.value = v;
        input::dispatch(tree, e);
    };
    button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    EXPECT_TRUE(s.is_action_pressed("ui_left"));
    key(tree, SDLK_LEFT, true);
    button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    EXPECT_TRUE(s.is_action_pressed("ui_left")) << "the arrow key still holds it";
    key(tree, SDLK_LEFT, false);
    EXPECT_FALSE(s.is_action_pressed("ui_left"));

    // A flick from one side to the other lets go of the first side and holds the second.
    axis(SDL_CONTROLLER_AXIS_LEFTX, 0.8f);
    EXPECT_TRUE(s.is_action_pressed("ui_right"));
    // No centred event comes between the two sides, so this single motion has to release ui_right
    // as well as press ui_left.
    axis(SDL_CONTROLLER_AXIS_LEFTX, -0.8f);
    EXPECT_FALSE(s.is_action_pressed("ui_right"));
    EXPECT_TRUE(s.is_action_pressed("ui_left"));
    // A value of -0.2 counts as centred although it still leans left, so the action is let go
    // before the stick reads exactly zero.
    axis(SDL_CONTROLLER_AXIS_LEFTX, -0.2f);
    EXPECT_FALSE(s.is_action_pressed("ui_left"));
    axis(SDL_CONTROLLER_AXIS_LEFTY, 1.0f);
    EXPECT_TRUE(s.is_action_pressed("ui_down"));
    EXPECT_FALSE(s.is_action_pressed("ui_up"));

    JoypadMotionEvent up;
    up.axis = SDL_CONTROLLER_AXIS_LEFTY;
    up.value = -1.0f;
    EXPECT_TRUE(InputMap::instance().is_action_press(up, "ui_up"));
    EXPECT_FALSE(InputMap::instance().is_action_press(up, "ui_down"));
}

TEST(SdlInput, AStickSendsAnEventOnlyWhenItCrossesIntoOrOutOfADirection) {
    SdlInputTranslator tr;
    auto move = [&](Sint16 v) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.which = 3;
        e.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
        e.caxis.value = v;
        auto ev = tr.translate(e, {1, 1});
        // 99 stands for "no event". It can't be 0, since 0 is a real answer here: the event that
        // reports the stick coming back to the centre.
        return ev ? static_cast<JoypadMotionEvent*>(ev.get())->direction() : 99;
    };
    EXPECT_EQ(move(5000), 99) << "a small movement is no event";
    EXPECT_EQ(move(20000), 1);
    EXPECT_EQ(move(32767), 99) << "still pushed the same way";
    // Going from one end to the other is one event with the new direction. Then 0 is reported once
    // as centred, and 100 gives nothing because it is still centred.
    EXPECT_EQ(move(-32768), -1);
    EXPECT_EQ(move(0), 0);
    EXPECT_EQ(move(100), 99);

    SDL_Event b{};
    b.type = SDL_CONTROLLERBUTTONDOWN;
    b.cbutton.which = 3;
    b.cbutton.button = SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
    auto ev = tr.translate(b, {1, 1});
    ASSERT_TRUE(ev);
    ASSERT_EQ(ev->kind, InputEvent::Kind::JoypadButton);
    EXPECT_TRUE(static_cast<JoypadButtonEvent*>(ev.get())->pressed);
    EXPECT_EQ(static_cast<JoypadButtonEvent*>(ev.get())->button, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
}

// A tap that starts and ends between two frames is one press, whatever the frame rate: at a
// few frames a second a quick key, button or on-screen tap otherwise does nothing.
TEST_F(ActionsTest, ATapBetweenTwoFramesCountsOnceAtAnyFrameRate) {
    InputMap::instance().action_add_mouse_button("attack", 3);
    InputMap::instance().action_add_joypad_button("attack", SDL_CONTROLLER_BUTTON_X);
    ui::UiDriver ui(tree);
    const struct {
        const char* how;
        std::function<void()> tap;
    } taps[] = {
        {"key", [&] { ui.key(SDLK_k); }},
        {"mouse button", [&] { ui.mouse_button({600, 300}, 3, true), ui.mouse_button({600, 300}, 3, false); }},
        {"pad button", [&] { ui.pad_button(SDL_CONTROLLER_BUTTON_X); }},
        {"on-screen button", [&] {
             // This case sets the action state by name, with no event and no binding involved;
             // false as the second argument is the release.
             InputState::of(tree).action_press("attack");
             InputState::of(tree).action_press("attack", false);
         }},
    };
    for (double fps : {5.0, 60.0}) {
        for (const auto& t : taps) {
            // The same probe serves every pairing of frame rate and tap, so its counters must
            // start from zero each time.
            probe->frame_hits = probe->physics_hits = probe->released = 0;
            t.tap();
            // The tap is already over, so the held state is false; only the remembered edges can
            // still tell the next frame about it.
            EXPECT_FALSE(InputState::of(tree).is_action_pressed("attack")) << t.how;
            // At 5 fps a frame lasts 200 ms, the length of twelve 1/60 s physics steps, and at 60
            // fps it lasts one. The count must be 1 either way, and the extra frames would show an
            // edge reported twice.
            ui.step(3, 1.0 / fps);
            EXPECT_EQ(probe->frame_hits, 1) << t.how << " at " << fps << " fps";
            EXPECT_EQ(probe->physics_hits, 1) << t.how << " at " << fps << " fps";
            EXPECT_EQ(probe->released, 1) << t.how << " at " << fps << " fps";
        }
    }
}
