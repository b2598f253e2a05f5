#pragma once
// What the placer asks of the build bag's hot bar: a refresh after the bag changed and
// the end of a drag it started. The hot bar screen implements it.

namespace game {

class BuildHotbar {
public:
    virtual ~BuildHotbar() = default;
    virtual void refresh() = 0;
    virtual void cancel_drag() = 0;
};

}  // namespace game
