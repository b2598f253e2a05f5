/*
 * Turns each SDL event into at most one engine event, newly made and owned by the caller. Between
 * calls it keeps what a single SDL event does not tell: small finger indices, the last direction
 * of each controller axis, and the open controllers. SDL's controller subsystem has to be running
 * before controller events arrive, which enable_controllers sees to; translate then opens devices
 * as they are announced, and the destructor closes those still open.
 */
#include "engine/input/sdl_input.h"

#include <SDL.h>

#include "engine/core/log.h"

namespace eng {

// A finger keeps its index from first contact until translate erases it on lifting. A lift with no
// recorded touch gets 0, and nothing is stored for it.
int SdlInputTranslator::finger_index(int64_t id, bool down) {
    auto it = fingers_.find(id);
    if (it != fingers_.end()) return it->second;
    if (!down) return 0;
    // The lowest index no other finger holds, as players expect "first finger" to be 0.
    int index = 0;
    // Tries 0, 1, 2 and so on until no finger holds the number. With fingers 0 and 1 down and 0
    // lifted, the next touch gets 0 again while the other stays 1.
    for (bool taken = true; taken; ++index) {
        taken = false;
        for (auto& [other, i] : fingers_)
            if (i == index) taken = true;
        if (!taken) break;
    }
    fingers_[id] = index;
    return index;
}

SdlInputTranslator::~SdlInputTranslator() {
    // Controllers unplugged earlier have left the map, so none is closed twice.
    for (auto& [id, pad] : controllers_) SDL_GameControllerClose(static_cast<SDL_GameController*>(pad));
}

bool SdlInputTranslator::enable_controllers() {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        log::warning(std::string("[Input] 手柄不可用: ") + SDL_GetError());
        return false;
    }
    return true;
}

std::unique_ptr<InputEvent> SdlInputTranslator::translate(const SDL_Event& e, glm::vec2 px) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            // `which` is the device index here; events name the controller by its instance id.
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which))
                controllers_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
            return nullptr;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            // Here `which` is the instance id, the key used when the controller was opened.
            if (auto it = controllers_.find(e.cdevice.which); it != controllers_.end()) {
                SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second));
                controllers_.erase(it);
            }
            // The high half of the key is the device, so this drops every axis of the removed
            // controller and leaves the others alone.
            std::erase_if(axis_directions_, [&](const auto& entry) { return (entry.first >> 32) == e.cdevice.which; });
            return nullptr;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            auto b = std::make_unique<JoypadButtonEvent>();
            b->device = e.cbutton.which;
            b->button = e.cbutton.button;
            b->pressed = e.type == SDL_CONTROLLERBUTTONDOWN;
            return b;
        }
        case SDL_CONTROLLERAXISMOTION: {
            auto m = std::make_unique<JoypadMotionEvent>();
            m->device = e.caxis.which;
            m->axis = e.caxis.axis;
            // SDL's range is -32768 to 32767, so the lowest value would come out just under -1
            // without the clamp.
            m->value = std::max(-1.0f, float(e.caxis.value) / 32767.0f);
            // Only a change of direction is an event: a stick resting past halfway steps once.
            int& held = axis_directions_[int64_t(m->device) << 32 | uint32_t(m->axis)];
            // An axis not seen before starts at 0, so small movements around the centre produce
            // nothing.
            if (m->direction() == held) return nullptr;
            held = m->direction();
            return m;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.key.keysym.sym == SDLK_AC_BACK) {
                // One event per press: a held key's repeats would close one screen after another.
                if (e.type == SDL_KEYDOWN && !e.key.repeat) return std::make_unique<BackEvent>();
                return nullptr;
            }
            auto k = std::make_unique<KeyEvent>();
            k->keycode = e.key.keysym.sym;
            k->pressed = e.type == SDL_KEYDOWN;
            // Repeats are passed on with this mark; InputState ignores them, while is_action_press
            // accepts them on request.
            k->echo = e.key.repeat != 0;
            k->shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
            k->ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
            k->alt = (e.key.keysym.mod & KMOD_ALT) != 0;
            return k;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            auto m = std::make_unique<MouseButtonEvent>();
            m->position = {float(e.button.x), float(e.button.y)};
            m->button = e.button.button;
            m->pressed = e.type == SDL_MOUSEBUTTONDOWN;
            // The release of a double click is not marked, nor is a third quick click, whose count
            // is 3.
            m->double_click = m->pressed && e.button.clicks == 2;
            // SDL can report a finger a second time as a mouse. The mark lets InputState::feed
            // skip that copy, so a touch does not hold down mouse-button actions.
            m->emulated = e.button.which == SDL_TOUCH_MOUSEID;
            return m;
        }
        case SDL_MOUSEMOTION: {
            auto m = std::make_unique<MouseMotionEvent>();
            m->position = {float(e.motion.x), float(e.motion.y)};
            m->relative = {float(e.motion.xrel), float(e.motion.yrel)};
            m->button_mask = int(e.motion.state);
            m->emulated = e.motion.which == SDL_TOUCH_MOUSEID;
            return m;
        }
        case SDL_MOUSEWHEEL: {
            auto w = std::make_unique<MouseWheelEvent>();
            int x = 0, y = 0;
            // The position is asked from SDL's current mouse state, not taken from the wheel
            // event.
            SDL_GetMouseState(&x, &y);
            w->position = {float(x), float(y)};
            // A flipped wheel reports reversed amounts; multiplying by -1 gives both settings the
            // same sign.
            float dir = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            w->delta = {float(e.wheel.x) * dir, float(e.wheel.y) * dir};
            w->emulated = e.wheel.which == SDL_TOUCH_MOUSEID;
            return w;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP: {
            // Touches SDL makes up from a real mouse (Android's default): the mouse events already carry them.
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return nullptr;
            auto t = std::make_unique<TouchEvent>();
            t->pressed = e.type == SDL_FINGERDOWN;
            // Has to come before the erase below, or a lifted finger would lose its index and
            // report 0.
            t->index = finger_index(int64_t(e.tfinger.fingerId), t->pressed);
            // A fraction of the window times its pixel size: x 0.5 on a width of 1080 gives 540.
            t->position = {e.tfinger.x * px.x, e.tfinger.y * px.y};
            if (t->pressed)
                finger_pos_[int64_t(e.tfinger.fingerId)] = t->position;
            else
                fingers_.erase(int64_t(e.tfinger.fingerId)), finger_pos_.erase(int64_t(e.tfinger.fingerId));
            return t;
        }
        case SDL_FINGERMOTION: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return nullptr;
            auto t = std::make_unique<TouchDragEvent>();
            // Passing true gives a finger whose touch-down was not recorded an index of its own,
            // instead of sharing 0.
            t->index = finger_index(int64_t(e.tfinger.fingerId), true);
            t->position = {e.tfinger.x * px.x, e.tfinger.y * px.y};
            t->relative = {e.tfinger.dx * px.x, e.tfinger.dy * px.y};
            finger_pos_[int64_t(e.tfinger.fingerId)] = t->position;
            return t;
        }
        case SDL_TEXTINPUT: {
            auto t = std::make_unique<TextInputEvent>();
            t->text = e.text.text;
            return t;
        }
        case SDL_TEXTEDITING: {
            auto t = std::make_unique<TextInputEvent>();
            // Unfinished IME text goes into `composing` and leaves `text` for committed input.
            t->composing = e.edit.text;
            return t;
        }
        default: return nullptr;
    }
}

}  // namespace eng
