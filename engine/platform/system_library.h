#pragma once
// Opening a system library while the game runs, for a part that the first frame does not
// need: a library linked at launch is mapped and relocated, with all of its own
// dependencies, before main() starts.

#include <string>

namespace eng::os {

/// Opens a shared library by file name (kept open for the rest of the run). nullptr with
/// the loader's words in `error` when it cannot be opened, or where the platform has no
/// loader the game uses (there the library is linked instead).
void* open_system_library(const char* file, std::string& error);
/// The address of a named function or object in an opened library, or nullptr.
void* system_library_symbol(void* library, const char* name);

}  // namespace eng::os
