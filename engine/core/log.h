#pragma once
// The game's log: printed lines that already carry their "[Tag] " prefix.
// Thread-safe: background loaders log too.

#include <string>
#include <string_view>
#include <vector>

namespace eng::log {

enum class Level { Info, Warning, Error };

/// One line to standard output.
void print(std::string_view line);
/// One line to standard error, prefixed "WARNING: ".
void warning(std::string_view line);
/// One line to standard error, prefixed "ERROR: ".
void error(std::string_view line);

/// Outside text (a command line, a file's key) as a line may show it: control bytes, bytes
/// that are no UTF-8 and the backslash itself written as escapes ("\x1b", "\\"), so the
/// text can never carry a terminal's command or break the line in two.
std::string printable(std::string_view text);

struct Line {
    Level level;
    std::string text;  ///< as logged, without the "WARNING: " / "ERROR: " prefix
};

/// Records every line logged by any thread while it is alive (tests).
/// @note Captures nest: each live capture records every line; output is silenced
///       while any live capture asks for silence.
class Capture {
public:
    explicit Capture(bool silence = true);
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    std::vector<Line> lines() const;
    /// Whether any recorded line holds `text`.
    bool contains(std::string_view text) const;
    /// Whether any recorded line of `level` holds `text`.
    bool contains(std::string_view text, Level level) const;
    /// Number of recorded lines of `level`.
    int count(Level level) const;
    void clear();

private:
    friend struct CaptureList;
    bool silence_;
    std::vector<Line> lines_;
};

}  // namespace eng::log
