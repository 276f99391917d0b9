// Feeds arbitrary bytes to the script parser as a whole script, read both ways the runner reads
// one (line by line from a stream, and one command at a time from the text), and to the bounded
// reader and the escaping of reports. Any crash, hang or sanitizer report is a fault, and so is
// a command outside the bounds its form promises or a disagreement between the two readings.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "automation/script.h"

namespace {

using automation::Command;
using automation::Op;

void check(bool ok)
{
    if (!ok) __builtin_trap();
}

void checkCommand(const Command& c)
{
    check(c.line >= 1);
    if (c.op == Op::Invalid) {
        check(!c.error.empty());  // a refusal must say why
        // What a report shows of it is one line of printable text.
        for (const char ch : automation::printable(c.error)) {
            const auto u = static_cast<unsigned char>(ch);
            check(u >= 0x20 && u != 0x7f);
        }
        return;
    }
    check(c.error.empty());
    switch (c.op) {
        case Op::Tick: check(c.count >= 0); break;
        case Op::Wait: check(c.ms >= 0 && c.ms <= automation::kMaxWaitMs); break;
        case Op::Down:
        case Op::Move:
        case Op::Up: check(c.touchId >= 0); break;
        case Op::Drag: check(c.count >= 1); break;
        case Op::Screenshot: check(!c.text.empty()); break;
        default: break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::istringstream stream(text);
    const std::vector<Command> parsed = automation::parseScript(stream);
    automation::ScriptLines lines(text);
    size_t k = 0;
    int lastLine = 0;
    for (Command c; lines.next(c); ++k) {
        checkCommand(c);
        check(c.line > lastLine);
        lastLine = c.line;
        check(k < parsed.size());
        check(parsed[k].line == c.line && parsed[k].op == c.op && parsed[k].error == c.error);
    }
    check(k == parsed.size());

    // The bounded reader keeps a text up to its bound whole and refuses one byte more.
    std::string read, error;
    std::istringstream whole(text);
    check(automation::readScript(whole, read, error, size) && read == text);
    if (size > 0) {
        std::istringstream over(text);
        check(!automation::readScript(over, read, error, size - 1) && read.empty());
    }
    return 0;
}
