#pragma once

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace automation {

// Where a touch goes: a clip path ("mainMenuClip/btn2") or a stage point.
struct TouchTarget {
    std::string path;  // empty: the point
    double x = 0, y = 0;
    bool isPoint() const { return path.empty(); }
    std::string describe() const;
};

enum class Op {
    Invalid,  // a line that could not be parsed; `error` says why
    Tick,
    Wait,
    Settle,
    Tap,
    Down,
    Move,
    Up,
    Drag,
    Accel,
    Back,
    Deactivate,
    Activate,
    Mark,
    Screenshot,
    Expect,
};

enum class Expect {
    Visible,
    Hidden,
    Missing,
    Frame,
    Label,
    Scale,
    Position,
    Played,
    NotPlayed,
    Sounding,
    NotSounding,
    Screen,
    Logged,
    Traced,
    NotTraced,
    Exited,
    Browser,
    Flag,
    Index,
    Tint,
    SameTint,
    Text,
    Http,
};

// One script line. Only the fields of its form are set.
struct Command {
    int line = 0;
    Op op = Op::Invalid;
    std::string error;

    int count = 1;                   // tick N, drag steps N, expect frame N / played N / index N
    double ms = 0;                   // wait
    int touchId = 0;                 // down, move, up
    TouchTarget target;              // tap, down, move, drag (from)
    TouchTarget to;                  // drag
    bool hold = false;               // drag
    double values[3] = {};           // accel x y z; expect scale / position
    bool checked[2] = {true, true};  // expect scale / position: false for "*"
    bool exactCount = false;         // expect played N
    bool flagValue = false;          // expect flag NAME true|false
    Expect expect = Expect::Visible;
    std::string path;     // expect NAME
    std::string text;     // label, cue, screen label, logged text, URL, flag, screenshot file
    int screenFrame = 0;  // expect screen N (0: by label)
    // expect tint NAME RM GM BM AM [RO GO BO AO]: multipliers, then offsets (0 when left out);
    // false for "*". expect same-tint A B: B in `other`.
    double tint[8] = {};
    bool tintChecked[8] = {};
    std::string other;
};

// The longest `wait`: an hour of book time. `tick N` and a drag's `steps N` are held to the same
// hour, in ticks of 20 ms.
inline constexpr double kMaxWaitMs = 3'600'000;
inline constexpr int kMaxTicks = 180'000;
// The largest script the runner reads (64 MiB); a longer input, or one that never ends, is
// refused rather than read into memory.
inline constexpr size_t kMaxScriptBytes = size_t{64} << 20;

// Parses a whole script; comment and blank lines give no command.
std::vector<Command> parseScript(std::istream& in);
Command parseLine(const std::string& line, int lineNumber);

// Reads a whole script of at most `limit` bytes into `text`. False with the reason in `error`
// when the stream cannot be read or holds more.
bool readScript(std::istream& in, std::string& text, std::string& error,
                size_t limit = kMaxScriptBytes);

// The lines of a script text one command at a time, so that a long script never lives in memory
// twice. Comment and blank lines give no command.
class ScriptLines {
public:
    explicit ScriptLines(std::string_view text) : m_text(text) {}
    // The next command; false at the end of the text.
    bool next(Command& out);

private:
    std::string_view m_text;
    size_t m_pos = 0;
    int m_line = 0;
};

// Text as it may be shown on a terminal: control characters and bytes that are not UTF-8
// written as \xNN, so that a bad line's raw bytes are seen, not obeyed.
std::string printable(std::string_view text);

}  // namespace automation
