// The headless runner against inputs and outputs that are not what a script should be: too long,
// endless, unwritable, raw bytes; and the signals that end a run, headless and in the window.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "automation/script.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Reads the file's bytes unchanged, so NUL and non-UTF-8 bytes reach the comparisons as written. A
// file that can't be opened gives an empty string, not an error.
std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Only builds the path and creates nothing. The process id keeps test processes running side by
// side apart; within one process the same name gives the same path again.
fs::path tempFile(const std::string& name)
{
    return fs::path(testing::TempDir()) / ("faults-" + std::to_string(getpid()) + "-" + name);
}

struct Shell {
    // The exit code of the shell line, or -1 if the shell itself did not exit normally.
    int rc;
    std::string out, err;
};

// Runs a shell command line; `$BOOK` is the book's program.
Shell shell(const std::string& line)
{
    const fs::path err = tempFile("stderr");
    // The stderr redirect lands at the end of the line, so in a pipeline it binds to the last
    // command, which is the book. The pipeline's exit code is the last command's as well. stderr
    // goes through a file because popen hands back only one stream.
    const std::string cmd =
        "BOOK='" + std::string(KELMO_BOOK_EXE) + "'; " + line + " 2>'" + err.string() + "'";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    const int status = pclose(p);
    // Read after pclose has waited for the shell, so the stderr file is complete by now.
    Shell s{WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, slurp(err)};
    fs::remove(err);
    return s;
}

TEST(HeadlessFaults, BadInputAndOutputEndTheRunWithACleanVerdict)
{
    const fs::path script = tempFile("two-waits.kbs");
    // The temporary stream closes at the end of this statement, so the script is on disk before
    // any case runs.
    std::ofstream(script) << "wait 2100\nwait 100\n";
    const std::string s = " --script '" + script.string() + "'";
    struct Case {
        const char* name;
        std::string line;
        int rc;
        std::string out, err;  // each a part of the stream, or empty for nothing to check
    };
    // Exit code 1 means a script line failed, a screenshot that can't be written included. Code 2
    // means the run's own input, output or options failed. /dev/full opens normally and then
    // refuses each write, while the /nonexistent paths already fail on opening. Where a line sends
    // stdout to /dev/full, nothing reaches the pipe, so only the code and stderr are checked. The
    // two bounds agree at 20 ms a tick: 180000 ticks make 3600000 ms.
    const Case cases[] = {
        {"endless script", "$BOOK --headless --script /dev/urandom", 2, "",
         "cannot read script '/dev/urandom' (longer than 64 MB)"},
        {"endless standard input", "$BOOK --headless --script - </dev/zero", 2, "",
         "cannot read script '-' (longer than 64 MB)"},
        {"trace on a full disk", "$BOOK --headless --trace /dev/full" + s, 2,
         "FAIL line 1: cannot write the trace: No space left on device\n0 passed, 1 failed\n",
         "cannot write trace '/dev/full': No space left on device"},
        {"traced to a full standard output", "$BOOK --headless --trace -" + s + " >/dev/full", 2,
         "", "cannot write trace '-': No space left on device"},
        {"raw bytes of a bad line",
         "printf 'tick\\nfoo\\001\\377\\346\\227\\245 x\\n' | $BOOK --headless --script -", 1,
         "FAIL line 2: unknown command 'foo\\x01\\xff\xe6\x97\xa5'\n", ""},
        {"window trace on a full disk",
         "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy $BOOK --trace /dev/full", 2, "",
         "cannot write trace '/dev/full': No space left on device"},
        {"wait past its bound", "echo 'wait 3600001' | $BOOK --headless --script -", 1,
         "FAIL line 1: wait needs milliseconds, 0 to 3600000\n", ""},
        {"mix into a folder that is not there",
         "$BOOK --headless --audio-out /nonexistent/mix.wav" + s, 2, "",
         "--audio-out: cannot write '/nonexistent/mix.wav'"},
        {"mix on a full disk", "$BOOK --headless --audio-out /dev/full" + s, 2,
         "0 passed, 0 failed", "--audio-out: cannot write '/dev/full'"},
        {"ticks past the same bound", "echo 'tick 180001' | $BOOK --headless --script -", 1,
         "FAIL line 1: tick count must be a whole number, 0 to 180000\n", ""},
        {"screenshot on a full disk", "echo 'screenshot /dev/full' | $BOOK --headless --script -",
         1, "FAIL line 1: screenshot '/dev/full': cannot write /dev/full: No space left on device",
         ""},
        {"screenshot into a missing folder",
         "echo 'screenshot /nonexistent/shot.png' | $BOOK --headless --script -", 1,
         "cannot write /nonexistent/shot.png: No such file or directory", ""},
        {"trace in a missing folder",
         "$BOOK --headless --trace /nonexistent/trace.txt --script - </dev/null", 2, "",
         "cannot write trace '/nonexistent/trace.txt': No such file or directory"},
        {"script not there", "$BOOK --headless --script /nonexistent.kbs", 2, "",
         "cannot read script '/nonexistent.kbs' (No such file or directory)"},
        {"control characters in an option's value",
         "$BOOK --headless --channel \"$(printf 'x\\033[2J\\ny')\" --script -", 2, "",
         "unknown channel 'x\\x1b[2J\\x0ay'"},
        {"verdict to a full standard output", "echo tick | $BOOK --headless --script - >/dev/full",
         2, "", "cannot write the verdict to standard output: No space left on device"},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message; as the checks below are EXPECTs, the remaining
        // cases still run and the script is still removed.
        SCOPED_TRACE(c.name);
        const Shell r = shell(c.line);
        EXPECT_EQ(r.rc, c.rc) << r.out << r.err;
        if (!c.out.empty()) {
            EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        }
        if (!c.err.empty()) {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        }
    }
    fs::remove(script);
}

TEST(ScriptRead, AScriptUpToTheBoundIsReadAndOneByteMoreIsRefused)
{
    const std::string exact(1000, '\n');
    std::string text, error;
    std::istringstream a(exact);
    EXPECT_TRUE(automation::readScript(a, text, error, 1000));
    EXPECT_EQ(text.size(), 1000u);
    std::istringstream b(exact + "\n");
    EXPECT_FALSE(automation::readScript(b, text, error, 1000));
    // The first read left 1000 bytes in text, so this also shows that a refused read clears what
    // was there.
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(error.empty());
}

TEST(ScriptRead, LinesComeOneAtATimeWithTheirNumbers)
{
    // Comment, empty and blank lines yield no command but still count, hence the numbers 3, 5 and
    // 6. The input also covers a CRLF ending and a last line without a newline. An unknown word
    // comes back as Invalid and does not end the loop, so the wait after it is still read.
    automation::ScriptLines lines("# c\n\ntick 2\r\n  \nbogus\nwait 5");
    std::vector<std::pair<int, automation::Op>> got;
    for (automation::Command c; lines.next(c);) got.emplace_back(c.line, c.op);
    const std::vector<std::pair<int, automation::Op>> want{
        {3, automation::Op::Tick}, {5, automation::Op::Invalid}, {6, automation::Op::Wait}};
    EXPECT_EQ(got, want);
}

TEST(ScriptRead, PrintableShowsControlAndNonUtf8BytesByValue)
{
    // Escaping goes byte by byte, so a malformed sequence shows each of its bytes: the overlong C0
    // AF, which would decode to '/', becomes \xc0\xaf. The last input gives its length because a
    // plain literal would end at the NUL.
    const std::pair<std::string, std::string> cases[] = {
        {"tap btn", "tap btn"},
        {"a\tb\x1b[2J", "a\\x09b\\x1b[2J"},
        {"\x7f", "\\x7f"},
        {"caf\xc3\xa9 \xe6\x97\xa5", "caf\xc3\xa9 \xe6\x97\xa5"},  // UTF-8 stays
        {"\xc3", "\\xc3"},                                         // cut short
        {"\xc0\xaf", "\\xc0\\xaf"},                                // overlong
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                       // a surrogate
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},              // past U+10FFFF
        {std::string("\0x", 2), "\\x00x"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(automation::printable(in), out);
}

// A started book, killed by a signal once its trace shows it is running.
struct Child {
    pid_t pid = -1;
    fs::path out, trace;
};

Child start(const std::vector<std::string>& args, const std::string& name)
{
    Child c{-1, tempFile(name + ".out"), tempFile(name + ".trace")};
    // running() takes a non-empty trace as proof of life, so a leftover file would make it answer
    // too soon.
    fs::remove(c.trace);
    std::vector<std::string> argv{KELMO_BOOK_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back("--trace");
    argv.push_back(c.trace.string());
    c.pid = fork();
    // execv resets handled signals to their default but passes ignored ones on, so a test started
    // with SIGHUP ignored would otherwise hand that to the book.
    if (c.pid == 0) {
        // As from a terminal: the signals at their default, whatever this test inherited.
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        signal(SIGHUP, SIG_DFL);
        // The window on SDL's drivers that need no display and no sound card.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Failures leave through _exit, so the forked copy never runs the test program's exit
        // handlers or flushes its buffered output a second time.
        if (!freopen(c.out.c_str(), "w", stdout)) _exit(127);
        if (!freopen("/dev/null", "w", stderr)) _exit(127);
        std::vector<char*> raw;
        // These pointers refer into argv, which must stay unchanged until execv; the null after
        // them ends the list.
        for (auto& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        execv(raw[0], raw.data());
        _exit(127);
    }
    return c;
}

// The exit status once the child has ended; -1 (and it is killed) if it has not after a long
// while, so that a book deaf to the signal fails the test instead of hanging it.
int waitFor(pid_t pid)
{
    // 600 polls 50 ms apart, about 30 seconds.
    for (int k = 0; k < 600; ++k) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(50ms);
    }
    kill(pid, SIGKILL);
    // Reaps the killed child so that it does not stay behind as a zombie.
    waitpid(pid, nullptr, 0);
    return -1;
}

// Waits up to about 30 seconds for the first trace output. A signal sent before that could reach
// the book while it is still starting. A child that never got going ends here as false.
bool running(const Child& c)
{
    for (int k = 0; k < 600; ++k) {
        if (fs::exists(c.trace) && fs::file_size(c.trace) > 0) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// Serves both the expected verdict text and the test name suffix; any value other than SIGINT and
// SIGHUP reads as SIGTERM.
std::string signalName(int sig)
{
    return sig == SIGINT ? "SIGINT" : sig == SIGHUP ? "SIGHUP" : "SIGTERM";
}

class StopSignal : public ::testing::TestWithParam<int> {};

TEST_P(StopSignal, EndsAHeadlessRunWithAVerdictAndANonZeroExit)
{
    const int sig = GetParam();
    const fs::path script = tempFile("long.kbs");
    {
        // A thousand hours of book time: far longer than any test waits for.
        std::ofstream s(script);
        for (int k = 0; k < 1000; ++k) s << "wait 3600000\n";
    }
    const Child c = start({"--headless", "--script", script.string()}, "headless");
    // Must come before any kill: a failed fork leaves -1, and kill(-1, sig) would signal every
    // process this user may signal.
    ASSERT_GT(c.pid, 0);
    ASSERT_TRUE(running(c));
    kill(c.pid, sig);
    const int status = waitFor(c.pid);
    // Also catches the -1 from waitFor, which does not count as a normal exit, as well as a book
    // that died of the signal itself.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    // The shell's convention for a signal, returned here by a normal exit: 130 for SIGINT, 143 for
    // SIGTERM, 129 for SIGHUP.
    EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
    const std::string out = slurp(c.out);
    EXPECT_NE(out.find(": stopped by " + signalName(sig)), std::string::npos) << out;
    EXPECT_TRUE(out.ends_with(" failed\n")) << out;
    // The trace is kept, whole lines to its end.
    const std::string trace = slurp(c.trace);
    EXPECT_TRUE(trace.starts_with("20 screen 1\n") && trace.ends_with("\n")) << trace;
    fs::remove(script);
    fs::remove(c.out);
    fs::remove(c.trace);
}

// Without a script there is no verdict to give, so the same signals must end the window with 0 and
// not 128 plus the signal.
TEST_P(StopSignal, ClosesTheWindowCleanly)
{
    const Child c = start({}, "window");
    ASSERT_GT(c.pid, 0);
    ASSERT_TRUE(running(c));
    kill(c.pid, GetParam());
    const int status = waitFor(c.pid);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    fs::remove(c.out);
    fs::remove(c.trace);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return signalName(info.param); });

}  // namespace
