/*
 * Turns script text into Command values, one for each line that is neither blank nor only a
 * comment. parseLine cuts the comment off, splits the rest into words and picks a form by the
 * first word, handing `expect` lines to parseExpect. A line that breaks a rule becomes an
 * Op::Invalid command that carries the reason, so one bad line does not end the parsing. Scripts
 * arrive either from a stream through parseScript or from text in memory walked by ScriptLines;
 * both drop a trailing '\r', count lines from 1 and rely on parseLine. readScript loads such a
 * text under a size limit, and printable stands apart, making raw bytes visible.
 */
#include "automation/script.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace automation {

namespace {

// The two vectors run in parallel: starts[i] belongs to words[i]. The offsets hold only for the
// very string that was tokenized, so restFrom must be given that same string.
struct Tokens {
    std::vector<std::string> words;
    std::vector<size_t> starts;  // offset of each word in the line, for rest-of-line texts
};

// "#" opens a comment at the start of a line or after a space, so "#" inside a URL stays.
std::string stripComment(const std::string& line)
{
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    return line;
}

// Splits on runs of whitespace and yields no empty words, so a blank line gives an empty list. The
// casts to unsigned char matter because isspace is undefined for negative values, which bytes of
// UTF-8 text can be.
Tokens tokenize(const std::string& line)
{
    Tokens t;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        // Trailing spaces bring the scan to the end here; without this check they would add an
        // empty last word and upset the argument counts.
        if (i >= line.size()) break;
        const size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        t.words.push_back(line.substr(start, i - start));
        t.starts.push_back(start);
    }
    return t;
}

// Gives the text from one word to the end of the line with its inner spacing intact, which joining
// the words again would lose: for "expect label btn Play  now", word 3 gives "Play  now" with both
// spaces. The trim at the end removes, among others, the space that stripComment leaves before a
// "#".
std::string restFrom(const std::string& line, const Tokens& t, size_t word)
{
    if (word >= t.words.size()) return "";
    std::string rest = line.substr(t.starts[word]);
    while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back()))) rest.pop_back();
    return rest;
}

// Accepts a word only if strtod uses all of it, so "12px" fails. `out` may be overwritten even
// when the result is false.
bool toNumber(const std::string& s, double& out)
{
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    // strtod also reads "inf" and "nan" and turns "1e999" into infinity; isfinite refuses all
    // three, so the range checks of the callers never meet a NaN.
    return end == s.c_str() + s.size() && std::isfinite(out);
}

// Goes through toNumber, so "3.0" and "1e3" count as whole numbers (3 and 1000) while "2.5" does
// not. `out` is written only on success.
bool toInt(const std::string& s, int& out)
{
    double d = 0;
    // The bound of 1e9 keeps the cast below within a 32-bit int; converting a double that does not
    // fit would be undefined.
    if (!toNumber(s, d) || d != std::floor(d) || std::fabs(d) > 1e9) return false;
    out = static_cast<int>(d);
    return true;
}

// "X,Y" is a stage point; anything else is a clip path.
TouchTarget toTarget(const std::string& s)
{
    // Both halves around the first comma must be numbers: "120,45.5" is a point, while "a,b" and
    // "1,2,3" fall through and become paths. A point is marked by its empty path, and since words
    // are never empty, a path can't be mistaken for one.
    TouchTarget t;
    const auto comma = s.find(',');
    if (comma != std::string::npos) {
        double x = 0, y = 0;
        if (toNumber(s.substr(0, comma), x) && toNumber(s.substr(comma + 1), y)) {
            t.x = x;
            t.y = y;
            return t;
        }
    }
    t.path = s;
    return t;
}

// Starts from a fresh Command, so nothing that was parsed before the error survives except the
// line number the caller passes in.
Command invalid(int line, std::string why)
{
    Command c;
    c.line = line;
    c.op = Op::Invalid;
    c.error = std::move(why);
    return c;
}

// "SX [SY]" or "X Y", each a number or "*".
bool parsePair(const std::vector<std::string>& w, size_t from, bool secondOptional, Command& c)
{
    const size_t n = w.size() - from;
    if (n < 1 || n > 2 || (n == 1 && !secondOptional)) return false;
    for (size_t i = 0; i < 2; ++i) {
        // A lone value is used for both axes: "expect scale btn 0.5" gives 0.5 and 0.5. With two,
        // "* 40" leaves the first axis unchecked and sets the second to 40. On false, `c` may be
        // half filled, so the caller has to discard it.
        const std::string& s = w[from + (i < n ? i : 0)];
        if (s == "*") {
            c.checked[i] = false;
        } else if (!toNumber(s, c.values[i])) {
            return false;
        }
    }
    return true;
}

// Takes the command by value with its line number already set and fills in the fields of one form.
// `args` counts the words after the form, NAME included, so w[2] is the first argument and may be
// read only after a check of `args`.
Command parseExpect(const std::string& line, const Tokens& t, Command c)
{
    const auto& w = t.words;
    if (w.size() < 2) return invalid(c.line, "expect needs a form (visible, frame, played, ...)");
    const std::string& form = w[1];
    const size_t args = w.size() - 2;
    // On a wrong count this replaces `c` itself with the invalid command, which is why callers
    // simply return `c` when it gives false.
    auto needs = [&](size_t n, const char* usage) -> bool {
        if (args == n) return true;
        c = invalid(c.line, std::string("usage: expect ") + usage);
        return false;
    };
    // Set before the form is known; the error paths below return a fresh invalid command, so this
    // value doesn't leak into them.
    c.op = Op::Expect;
    if (form == "visible" || form == "hidden" || form == "missing") {
        if (!needs(1, (form + " NAME").c_str())) return c;
        c.expect = form == "visible"  ? Expect::Visible
                   : form == "hidden" ? Expect::Hidden
                                      : Expect::Missing;
        c.path = w[2];
    } else if (form == "frame") {
        if (!needs(2, "frame NAME N")) return c;
        if (!toInt(w[3], c.count) || c.count < 1) return invalid(c.line, "frame must be 1 or more");
        c.expect = Expect::Frame;
        c.path = w[2];
    } else if (form == "label") {
        if (args < 2) return invalid(c.line, "usage: expect label NAME TEXT");
        c.expect = Expect::Label;
        c.path = w[2];
        c.text = restFrom(line, t, 3);
    } else if (form == "scale" || form == "position") {
        const bool scale = form == "scale";
        if (args < 2 || !parsePair(w, 3, scale, c))
            return invalid(c.line, scale ? "usage: expect scale NAME SX [SY] (numbers or *)"
                                         : "usage: expect position NAME X Y (numbers or *)");
        c.expect = scale ? Expect::Scale : Expect::Position;
        c.path = w[2];
    } else if (form == "played") {
        if (args == 1) {
            c.text = w[2];
        } else if (args == 2) {
            // With two arguments the first is the count, and exactCount tells "played 1 CUE" from
            // "played CUE", which both leave `count` at 1. A count of 0 is accepted.
            if (!toInt(w[2], c.count) || c.count < 0)
                return invalid(c.line, "played count must be a whole number");
            c.exactCount = true;
            c.text = w[3];
        } else {
            return invalid(c.line, "usage: expect played [N] CUE");
        }
        c.expect = Expect::Played;
    } else if (form == "not-played" || form == "sounding" || form == "not-sounding") {
        if (!needs(1, (form + " CUE").c_str())) return c;
        c.expect = form == "sounding"       ? Expect::Sounding
                   : form == "not-sounding" ? Expect::NotSounding
                                            : Expect::NotPlayed;
        c.text = w[2];
    } else if (form == "screen") {
        if (!needs(1, "screen N|LABEL")) return c;
        c.expect = Expect::Screen;
        int n = 0;
        // A word that reads as a whole number is taken as a frame, so a label such as "12" can't
        // be asked for by name. Refusing values below 1 keeps screenFrame 0 free to mean "by
        // label".
        if (toInt(w[2], n)) {
            if (n < 1) return invalid(c.line, "screen frame must be 1 or more");
            c.screenFrame = n;
        } else {
            c.text = w[2];
        }
    } else if (form == "logged") {
        if (args < 1) return invalid(c.line, "usage: expect logged TEXT");
        c.expect = Expect::Logged;
        c.text = restFrom(line, t, 2);
    } else if (form == "traced" || form == "not-traced") {
        if (args < 1) return invalid(c.line, "usage: expect " + form + " EVENT");
        c.expect = form == "traced" ? Expect::Traced : Expect::NotTraced;
        c.text = restFrom(line, t, 2);
    } else if (form == "exited") {
        if (!needs(0, "exited")) return c;
        c.expect = Expect::Exited;
    } else if (form == "browser") {
        // A web view is also checked with its viewport: URL X,Y WxH.
        if (args != 1 && args != 3) return invalid(c.line, "usage: expect browser URL [X,Y WxH]");
        c.expect = Expect::Browser;
        // The words are joined with single spaces whatever the spacing in the script, giving the
        // "URL X,Y WxH" form of a webview trace line.
        c.text = args == 1 ? w[2] : w[2] + " " + w[3] + " " + w[4];
    } else if (form == "flag") {
        if (args != 2 || (w[3] != "true" && w[3] != "false"))
            return invalid(c.line, "usage: expect flag NAME true|false");
        c.expect = Expect::Flag;
        c.text = w[2];
        c.flagValue = w[3] == "true";
    } else if (form == "index") {
        if (!needs(2, "index NAME N")) return c;
        if (!toInt(w[3], c.count) || c.count < 0)
            return invalid(c.line, "index must be a whole number, 0 or more");
        c.expect = Expect::Index;
        c.path = w[2];
    } else if (form == "tint") {
        // The counts include NAME: 5 is the name and four multipliers, 9 adds four offsets. The
        // loop below therefore fills 4 or 8 entries and stays within the eight of `tint`.
        if (args != 5 && args != 9)
            return invalid(c.line,
                           "usage: expect tint NAME RM GM BM AM [RO GO BO AO] (numbers or *)");
        for (size_t i = 0; i + 3 < w.size(); ++i) {
            // "*" leaves tintChecked[i] false. This differs from an offset that is left out, which
            // is checked against 0.
            if (w[i + 3] == "*") continue;
            if (!toNumber(w[i + 3], c.tint[i]))
                return invalid(c.line,
                               "usage: expect tint NAME RM GM BM AM [RO GO BO AO] (numbers or *)");
            c.tintChecked[i] = true;
        }
        // Offsets left out are none: the clip's transform is those multipliers alone.
        for (size_t i = args - 1; i < 8; ++i) c.tintChecked[i] = true;
        c.expect = Expect::Tint;
        c.path = w[2];
    } else if (form == "same-tint") {
        if (!needs(2, "same-tint A B")) return c;
        c.expect = Expect::SameTint;
        c.path = w[2];
        c.other = w[3];
    } else if (form == "text") {
        if (args < 1) return invalid(c.line, "usage: expect text NAME TEXT");
        c.expect = Expect::Text;
        c.path = w[2];
        // TEXT may be left out here, giving an empty text to compare with, whereas `expect label`
        // insists on one.
        c.text = args >= 2 ? restFrom(line, t, 3) : "";
    } else if (form == "http") {
        if (args == 1) {
            c.text = w[2];
        } else if (args == 2) {
            if (!toInt(w[2], c.count) || c.count < 0)
                return invalid(c.line, "http count must be a whole number");
            c.exactCount = true;
            c.text = w[3];
        } else {
            return invalid(c.line, "usage: expect http [N] URL");
        }
        c.expect = Expect::Http;
    } else {
        return invalid(c.line, "unknown expectation '" + form + "'");
    }
    return c;
}

}  // namespace

// Writes a target back in the notation of the script: the path as given, or "X,Y" for a point.
std::string TouchTarget::describe() const
{
    if (!isPoint()) return path;
    std::ostringstream s;
    s << x << ',' << y;
    return s.str();
}

// Can be called for a single line on its own, so it strips the comment itself and answers a blank
// line with an invalid command; parseScript and ScriptLines skip such lines beforehand.
Command parseLine(const std::string& rawLine, int lineNumber)
{
    const std::string line = stripComment(rawLine);
    const Tokens t = tokenize(line);
    const auto& w = t.words;
    Command c;
    c.line = lineNumber;
    if (w.empty()) return invalid(lineNumber, "empty line");
    const std::string& verb = w[0];
    const size_t args = w.size() - 1;
    auto usage = [&](const char* u) { return invalid(lineNumber, std::string("usage: ") + u); };

    if (verb == "tick") {
        if (args > 1) return usage("tick [N]");
        // Without N the default count of 1 stands, and 0 is allowed. The message spells out the
        // limit as text, so it must change together with kMaxTicks; the same goes for `wait` with
        // kMaxWaitMs and for the drag steps.
        if (args == 1 && (!toInt(w[1], c.count) || c.count < 0 || c.count > kMaxTicks))
            return invalid(lineNumber, "tick count must be a whole number, 0 to 180000");
        c.op = Op::Tick;
    } else if (verb == "wait") {
        if (args != 1) return usage("wait MS");
        if (!toNumber(w[1], c.ms) || c.ms < 0 || c.ms > kMaxWaitMs)
            return invalid(lineNumber, "wait needs milliseconds, 0 to 3600000");
        c.op = Op::Wait;
    } else if (verb == "settle" || verb == "back" || verb == "deactivate" || verb == "activate" ||
               verb == "mark") {
        if (args != 0) return invalid(lineNumber, verb + " takes no arguments");
        c.op = verb == "settle"       ? Op::Settle
               : verb == "back"       ? Op::Back
               : verb == "deactivate" ? Op::Deactivate
               : verb == "activate"   ? Op::Activate
                                      : Op::Mark;
    } else if (verb == "tap") {
        if (args != 1) return usage("tap NAME|X,Y");
        c.op = Op::Tap;
        c.target = toTarget(w[1]);
    } else if (verb == "down" || verb == "move") {
        if (args != 2) return invalid(lineNumber, "usage: " + verb + " ID NAME|X,Y");
        // Only the form of the ID is checked. Whether a `move` or `up` follows a `down` with the
        // same ID is not looked at during parsing.
        if (!toInt(w[1], c.touchId) || c.touchId < 0)
            return invalid(lineNumber, "touch ID must be a whole number, 0 or more");
        c.op = verb == "down" ? Op::Down : Op::Move;
        c.target = toTarget(w[2]);
    } else if (verb == "up") {
        if (args != 1) return usage("up ID");
        if (!toInt(w[1], c.touchId) || c.touchId < 0)
            return invalid(lineNumber, "touch ID must be a whole number, 0 or more");
        c.op = Op::Up;
    } else if (verb == "drag") {
        // drag FROM to TO [steps N] [hold]
        if (args < 3 || w[2] != "to") return usage("drag NAME|X,Y to NAME|X,Y [steps N] [hold]");
        c.op = Op::Drag;
        c.target = toTarget(w[1]);
        c.to = toTarget(w[3]);
        // Replaces the general default of 1 when no steps are given.
        c.count = 10;
        // The options may come in either order, and a repeated `steps` overrides the earlier one.
        // "steps" as the last word has no number after it and ends in the usage error.
        for (size_t i = 4; i < w.size(); ++i) {
            if (w[i] == "hold") {
                c.hold = true;
            } else if (w[i] == "steps" && i + 1 < w.size()) {
                // The increment consumes the number, so the loop does not take it for an option of
                // its own.
                if (!toInt(w[++i], c.count) || c.count < 1 || c.count > kMaxTicks)
                    return invalid(lineNumber, "drag steps must be a whole number, 1 to 180000");
            } else {
                return usage("drag NAME|X,Y to NAME|X,Y [steps N] [hold]");
            }
        }
    } else if (verb == "accel") {
        if (args != 3) return usage("accel X Y Z");
        for (int i = 0; i < 3; ++i)
            if (!toNumber(w[i + 1], c.values[i]))
                return invalid(lineNumber, "accel needs three numbers (in g)");
        c.op = Op::Accel;
    } else if (verb == "screenshot") {
        if (args < 1) return usage("screenshot FILE");
        c.op = Op::Screenshot;
        c.text = restFrom(line, t, 1);
    } else if (verb == "expect") {
        return parseExpect(line, t, c);
    } else {
        return invalid(lineNumber, "unknown command '" + verb + "'");
    }
    return c;
}

std::vector<Command> parseScript(std::istream& in)
{
    std::vector<Command> out;
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so that reported numbers match the
        // script as an editor shows it.
        ++n;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (tokenize(stripComment(line)).words.empty()) continue;
        out.push_back(parseLine(line, n));
    }
    return out;
}

// Reads in blocks of 64 KiB and checks the size before each append, so `text` never grows past
// `limit` even if the stream has no end. Input of exactly `limit` bytes is accepted.
bool readScript(std::istream& in, std::string& text, std::string& error, size_t limit)
{
    text.clear();
    char buf[1 << 16];
    while (in) {
        in.read(buf, sizeof buf);
        // The last read usually comes up short and puts the stream in a failed state, yet its
        // bytes count; gcount says how many there are, and the loop ends only after they are
        // appended.
        const auto got = static_cast<size_t>(in.gcount());
        if (text.size() + got > limit) {
            text.clear();
            text.shrink_to_fit();
            // A limit of 1 MiB or more is given in whole megabytes, a smaller one in bytes: 64 <<
            // 20 reads "64 MB", 1000 reads "1000 bytes".
            error =
                "longer than " + (limit >= (size_t{1} << 20) ? std::to_string(limit >> 20) + " MB"
                                                             : std::to_string(limit) + " bytes");
            return false;
        }
        text.append(buf, got);
    }
    // The loop ends both at the end of the input and on a read error; only the former sets eof. A
    // stream that had already failed on entry also ends up here.
    if (!in.eof()) {
        error = "cannot be read";
        return false;
    }
    return true;
}

// Resumes at m_pos and passes over blank and comment lines until one gives a command. `out` is
// left untouched when the text is used up. The object holds only a view, so the script text must
// outlive it.
bool ScriptLines::next(Command& out)
{
    while (m_pos < m_text.size()) {
        size_t end = m_text.find('\n', m_pos);
        if (end == std::string_view::npos) end = m_text.size();
        std::string line(m_text.substr(m_pos, end - m_pos));
        // After a last line without a newline this lands one past the size, which the loop
        // condition takes as the end. A final newline adds no extra empty line.
        m_pos = end + 1;
        ++m_line;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (tokenize(stripComment(line)).words.empty()) continue;
        out = parseLine(line, m_line);
        return true;
    }
    return false;
}

// Walks the text byte by byte, copying printable ASCII and whole UTF-8 sequences and escaping what
// fails the checks: a newline becomes \x0a, and the euro sign (e2 82 ac) passes unchanged.
std::string printable(std::string_view text)
{
    static const char* hex = "0123456789abcdef";
    std::string out;
    auto escape = [&](unsigned char b) {
        out += "\\x";
        out += hex[b >> 4];
        out += hex[b & 15];
    };
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            if (b < 0x20 || b == 0x7f)
                escape(b);
            else
                out += static_cast<char>(b);
            ++i;
            continue;
        }
        // A well-formed UTF-8 sequence (no overlong form, no surrogate, at most U+10FFFF) is
        // kept whole; any other byte is shown by its value.
        const size_t n = b >= 0xc2 && b <= 0xdf   ? 2
                         : b >= 0xe0 && b <= 0xef ? 3
                         : b >= 0xf0 && b <= 0xf4 ? 4
                                                  : 0;
        // The length test comes first, so a sequence cut off by the end of the text is never read
        // past it.
        bool ok = n > 0 && i + n <= text.size();
        for (size_t k = 1; ok && k < n; ++k)
            ok = (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
        if (ok && n >= 3) {
            // The lead byte alone leaves some bad sequences open, and the second byte settles
            // them: e0 80 would be overlong, ed a0 starts a surrogate, f0 80 is overlong again and
            // f4 90 lies above U+10FFFF.
            const auto b1 = static_cast<unsigned char>(text[i + 1]);
            if ((b == 0xe0 && b1 < 0xa0) || (b == 0xed && b1 > 0x9f) || (b == 0xf0 && b1 < 0x90) ||
                (b == 0xf4 && b1 > 0x8f))
                ok = false;
        }
        if (!ok) {
            escape(b);
            // Moves on by a single byte, so the bytes after a bad lead are judged afresh: e2
            // followed by "A" gives "\xe2A", and the letter is not lost.
            ++i;
            continue;
        }
        out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace automation
