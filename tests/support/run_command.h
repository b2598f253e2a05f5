#pragma once
// Runs a shell command line of the test's own making and keeps what it printed
// (standard output and error together) and its wait status.

#include <cstdio>
#include <string>

namespace testing_support {

struct CommandRun {
    int status = -1;  ///< as from waitpid; -1 when the command could not start
    std::string output;
};

/// @note Only for command lines the test writes itself: the text goes to the shell as it is.
inline CommandRun run_command(const std::string& command_line) {
    CommandRun run;
    FILE* out = ::popen((command_line + " 2>&1").c_str(), "r");
    if (!out) return run;
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof(buffer), out)) run.output.append(buffer, n);
    run.status = ::pclose(out);
    return run;
}

}  // namespace testing_support
