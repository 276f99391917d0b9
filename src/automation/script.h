#pragma once

#include <istream>
#include <optional>
#include <string>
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
    Exited,
    Browser,
    Flag,
    Index,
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
};

// Parses a whole script; comment and blank lines give no command.
std::vector<Command> parseScript(std::istream& in);
Command parseLine(const std::string& line, int lineNumber);

}  // namespace automation
