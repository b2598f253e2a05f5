#pragma once
// What a rule module asks of the body that tells the player something: a short toast
// with a line in the message log. The player body implements it; callers reach it from
// a plain node by dynamic_cast and skip a body that does not.

#include <string>
#include <string_view>

namespace game {

class NoticeTarget {
public:
    virtual ~NoticeTarget() = default;

    /// Shows the text as a toast and logs it under the kind ("info", "warn", …).
    virtual void show_notice(const std::string& msg, std::string_view kind = "info") = 0;
};

}  // namespace game
