#pragma once
// Opening a system library while the game runs, for a part that the first frame does not
// need: a library linked at launch is mapped and relocated, with all of its own
// dependencies, before main() starts.

#include <mutex>
#include <string>

namespace eng::os {

/// Opens a shared library by file name (kept open for the rest of the run). nullptr with
/// the loader's words in `error` when it cannot be opened, or where the platform has no
/// loader the game uses (there the library is linked instead).
void* open_system_library(const char* file, std::string& error);
/// The address of a named function or object in an opened library, or nullptr.
void* system_library_symbol(void* library, const char* name);

/// Something opened on first use and kept for the run, a library's table most often: the
/// first `open` runs the opener (whatever the thread, the others wait for it), and every
/// call after gives the same outcome, with the first call's reason when it failed. Whatever
/// should be said of a failure is said once, by the opener.
class OpenedOnce {
public:
    /// `opener(std::string& why)` returns true when it opened, or false with the reason.
    template <typename Opener>
    bool open(std::string& error, Opener&& opener) {
        std::call_once(once_, [&] { opened_ = opener(failure_); });
        if (!opened_) error = failure_;
        return opened_;
    }

private:
    std::once_flag once_;
    bool opened_ = false;
    std::string failure_;
};

}  // namespace eng::os
