/*
 * Checks the book's scripting from single lines up to whole runs: parsing of script lines,
 * command-line options, the trace recorder with its masking, and then scripts played to the end.
 * Some runs start kelmo-book as a child process through runBook and compare its exit code and
 * report; others drive a ScriptRunner over a HeadlessSession in process, where the test can also
 * reach the device and the stage. Reports are compared as exact text with script line numbers in
 * them, so a script and its expected report have to change together.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/session.h"
#include "automation/runner.h"
#include "automation/script.h"
#include "automation/trace.h"
#include "runtime/stage.h"
#include "shell/book.h"

namespace {

using automation::Command;
using automation::Op;
using automation::parseLine;

// The two literals are joined by the compiler, which works only while KELMO_SOURCE_DIR is itself a
// string literal.
const std::string kFixture = KELMO_SOURCE_DIR "/tests/fixtures/automation";

// rc is the exit code, or -1 if the process did not exit by itself; out holds standard output
// alone.
struct BookRun {
    int rc;
    std::string out;
};

// Runs kelmo-book with the arguments, a script given as text, and returns stdout and exit code.
BookRun runBook(const std::string& args, const std::string& script = "")
{
    // In the temporary folder, so that a script's screenshots land there, not where we ran.
    std::string cmd = "cd '" + testing::TempDir() + "' && " + KELMO_BOOK_EXE + " " + args;
    // An empty script adds no option, which lets a caller name a script in args or start the book
    // without one.
    if (!script.empty()) {
        // The process number keeps test programs running side by side apart. Later calls in the
        // same process overwrite the file, which is fine because each call waits for its child to
        // end.
        const std::string file =
            testing::TempDir() + "automation_test_" + std::to_string(getpid()) + ".kbs";
        // The unnamed stream closes at the end of the statement, so the script is complete on disk
        // before the book starts.
        std::ofstream(file) << script;
        cmd += " --script " + file;
    }
    // Messages on standard error are dropped, so that the report can be compared as a whole.
    cmd += " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    // The output is read to its end before pclose waits for the child; a child with much to say
    // could otherwise stand still on a full pipe.
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    const int status = pclose(p);
    // The -1 for a child ended by a signal can't be mistaken for the codes 0, 1 and 2 that the
    // tests expect.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Each row is one way to write a command, with the operation it must give. Forms that look right
// but lack a part are rows too: `expect traced` without a text, a count written as `two`, and a
// browser line whose second word is no box.
TEST(ScriptParse, LineForms)
{
    struct Case {
        const char* line;
        Op op;
    };
    // Targets may be a path, a bare name or a point. A `*` leaves a value unchecked, and an
    // optional count stands before the cue or address it belongs to.
    const Case cases[] = {
        {"tick", Op::Tick},
        {"tick 5  # five frames", Op::Tick},
        {"wait 700", Op::Wait},
        {"settle", Op::Settle},
        {"tap page01_169/ACTarbre", Op::Tap},
        {"tap 512,384", Op::Tap},
        {"down 1 ACTarbre", Op::Down},
        {"move 1 10,20", Op::Move},
        {"up 1", Op::Up},
        {"drag a to b", Op::Drag},
        {"accel 0.5 -0.25 -1", Op::Accel},
        {"back", Op::Back},
        {"deactivate", Op::Deactivate},
        {"activate", Op::Activate},
        {"mark", Op::Mark},
        {"screenshot shots/menu one.png", Op::Screenshot},
        {"expect visible a/b", Op::Expect},
        {"expect hidden a", Op::Expect},
        {"expect missing a", Op::Expect},
        {"expect frame a 2", Op::Expect},
        {"expect label a stop_logo", Op::Expect},
        {"expect scale a 1.2", Op::Expect},
        {"expect scale a * 1.2", Op::Expect},
        {"expect position a 10 *", Op::Expect},
        {"expect played starWin", Op::Expect},
        {"expect played 2 soundKelmo.onglets", Op::Expect},
        {"expect not-played starWin", Op::Expect},
        {"expect sounding intro", Op::Expect},
        {"expect not-sounding soundKelmo.quit", Op::Expect},
        {"expect flag RefsX.shakeIt04 true", Op::Expect},
        {"expect flag RefsANDROID.isKURIO false", Op::Expect},
        {"expect index quitDialog/ACToui 0", Op::Expect},
        {"expect screen 11", Op::Expect},
        {"expect screen mainMenu", Op::Expect},
        {"expect logged fleche blanche", Op::Expect},
        {"expect traced narration 2 1 1", Op::Expect},
        {"expect not-traced record start 2 1 1", Op::Expect},
        {"expect traced", Op::Invalid},
        {"expect exited", Op::Expect},
        {"expect browser http://example.org/a#b", Op::Expect},
        {"expect browser http://127.0.0.1:1668/***?a=1 51,38 921x691", Op::Expect},
        {"expect text parentalControl/questionTxt 2 + 3 = ?", Op::Expect},
        {"expect http http://127.0.0.1/probe", Op::Expect},
        {"expect http 0 http://127.0.0.1/probe", Op::Expect},
        {"expect http two http://127.0.0.1/probe", Op::Invalid},
        {"expect browser a b", Op::Invalid},
    };
    for (const auto& c : cases) {
        // The 7 is arbitrary; it must come back in the command, for invalid lines as well, since
        // failure reports name it.
        const Command cmd = parseLine(c.line, 7);
        EXPECT_EQ(cmd.op, c.op) << c.line << ": " << cmd.error;
        EXPECT_EQ(cmd.line, 7);
    }
}

// Looks at the fields a parsed line fills, above all the defaults and the places where a value
// could land in the wrong field.
TEST(ScriptParse, Arguments)
{
    const Command drag = parseLine("drag leaf to 100.5,-20 steps 3 hold", 1);
    EXPECT_EQ(drag.target.path, "leaf");
    // A target made of two numbers is a point, fractions and minus signs included; `leaf` above
    // stays a path.
    EXPECT_TRUE(drag.to.isPoint());
    EXPECT_DOUBLE_EQ(drag.to.x, 100.5);
    EXPECT_DOUBLE_EQ(drag.to.y, -20);
    EXPECT_EQ(drag.count, 3);
    EXPECT_TRUE(drag.hold);
    // Without `steps` a drag takes 10, and without `hold` the touch is let go at the end.
    EXPECT_EQ(parseLine("drag a to b", 1).count, 10);
    EXPECT_FALSE(parseLine("drag a to b", 1).hold);

    const Command scale = parseLine("expect scale a * 1.5", 1);
    // The skipped value keeps its place: 1.5 lands at index 1 and not at index 0.
    EXPECT_FALSE(scale.checked[0]);
    EXPECT_TRUE(scale.checked[1]);
    EXPECT_DOUBLE_EQ(scale.values[1], 1.5);
    // One scale value stands for both.
    const Command uniform = parseLine("expect scale a 2", 1);
    EXPECT_TRUE(uniform.checked[0] && uniform.checked[1]);
    EXPECT_DOUBLE_EQ(uniform.values[1], 2);

    // exactCount tells `played 0`, which asks for no play at all, from a line without a number,
    // which also leaves no particular count to compare.
    const Command played = parseLine("expect played 0 starWin", 1);
    EXPECT_TRUE(played.exactCount);
    EXPECT_EQ(played.count, 0);
    EXPECT_EQ(played.text, "starWin");
    EXPECT_FALSE(parseLine("expect played starWin", 1).exactCount);

    // A label runs to the end of the line, so it may contain spaces.
    EXPECT_EQ(parseLine("expect label a deux mots", 1).text, "deux mots");
    const Command text = parseLine("expect text opt1Txt 2 + 3 = ?", 1);
    EXPECT_EQ(text.expect, automation::Expect::Text);
    // The first word is the clip and the rest, spaces included, is the text expected in it.
    EXPECT_EQ(text.path, "opt1Txt");
    EXPECT_EQ(text.text, "2 + 3 = ?");
    const Command http = parseLine("expect http 2 http://127.0.0.1:1/a?b=c#d", 1);
    EXPECT_EQ(http.expect, automation::Expect::Http);
    EXPECT_TRUE(http.exactCount);
    EXPECT_EQ(http.count, 2);
    // The `#d` is part of the address: a # inside a word does not begin a comment, whereas the one
    // in `tick 2 # two` does.
    EXPECT_EQ(http.text, "http://127.0.0.1:1/a?b=c#d");
    // The web view's box stays in the same text as the address, just as a trace line writes it.
    EXPECT_EQ(parseLine("expect browser u 1,2 3x4", 1).text, "u 1,2 3x4");
    // Blanks at the end are dropped and the ones between words are kept.
    EXPECT_EQ(parseLine("expect logged fleche blanche  ", 1).text, "fleche blanche");
    // A number is taken as a frame of the root timeline; another word is a frame label and goes
    // into text.
    EXPECT_EQ(parseLine("expect screen 31", 1).screenFrame, 31);
    EXPECT_EQ(parseLine("expect screen histoire002", 1).text, "histoire002");
    EXPECT_EQ(parseLine("tick 4", 1).count, 4);
    const Command flag = parseLine("expect flag RefsX.shakeIt03 true", 1);
    EXPECT_EQ(flag.expect, automation::Expect::Flag);
    EXPECT_EQ(flag.text, "RefsX.shakeIt03");
    EXPECT_TRUE(flag.flagValue);
    EXPECT_FALSE(parseLine("expect flag RefsX.shakeIt03 false", 1).flagValue);
    const Command index = parseLine("expect index a/b 3", 1);
    EXPECT_EQ(index.expect, automation::Expect::Index);
    EXPECT_EQ(index.path, "a/b");
    EXPECT_EQ(index.count, 3);
    EXPECT_EQ(parseLine("expect not-sounding intro", 1).expect, automation::Expect::NotSounding);
    EXPECT_EQ(parseLine("expect sounding intro", 1).expect, automation::Expect::Sounding);
    EXPECT_DOUBLE_EQ(parseLine("wait 12.5", 1).ms, 12.5);
    // An hour is the bound of every line that moves book time on.
    EXPECT_EQ(parseLine("tick 180000", 1).count, 180000);
    // The trace shows one tick as 20 ms, so 180000 of them make 3,600,000 ms, which is the hour.
    // One more is refused in the next test.
    EXPECT_EQ(parseLine("drag a to b steps 180000", 1).count, 180000);
}

// Each row gives a part of the message, not the whole, so the wording around it may change. Wrong
// numbers of words mostly answer with the usage line, wrong values with what the value has to be.
TEST(ScriptParse, BadLinesSayWhy)
{
    struct Case {
        const char* line;
        const char* why;
    };
    // The lower bounds differ: `tick 0` is in range but `steps 0` is not. Likewise frames count
    // from 1, so `frame a 0` is refused, while an index counts from 0 and refuses -1.
    const Case cases[] = {
        {"jump 3", "unknown command 'jump'"},
        {"tick three", "tick count"},
        {"tick 180001", "tick count must be a whole number, 0 to 180000"},
        {"tick 1000000000", "tick count must be a whole number, 0 to 180000"},
        {"tick 1 2", "usage: tick"},
        {"wait", "usage: wait MS"},
        {"wait -5", "wait needs milliseconds"},
        {"tap", "usage: tap"},
        {"down x a", "touch ID"},
        {"up", "usage: up ID"},
        {"drag a b", "usage: drag"},
        {"drag a to b steps 0", "drag steps"},
        {"drag a to b steps 180001", "drag steps must be a whole number, 1 to 180000"},
        {"drag a to b sideways", "usage: drag"},
        {"accel 1 2", "usage: accel"},
        {"accel 1 2 z", "three numbers"},
        {"back now", "back takes no arguments"},
        {"activate now", "activate takes no arguments"},
        {"expect", "expect needs a form"},
        {"expect glowing a", "unknown expectation 'glowing'"},
        {"expect frame a", "usage: expect frame"},
        {"expect frame a 0", "frame must be 1 or more"},
        {"expect scale a big", "usage: expect scale"},
        {"expect position a 1", "usage: expect position"},
        {"expect played 2 3 starWin", "usage: expect played"},
        {"expect screen 0", "screen frame"},
        {"expect exited now", "usage: expect exited"},
        {"expect flag RefsX.shakeIt04", "usage: expect flag NAME true|false"},
        {"expect flag RefsX.shakeIt04 yes", "usage: expect flag NAME true|false"},
        {"expect flag RefsX.shakeIt04 true false", "usage: expect flag NAME true|false"},
        {"expect index a", "usage: expect index NAME N"},
        {"expect index a -1", "index must be a whole number"},
        {"expect index a 1.5", "index must be a whole number"},
        {"expect not-sounding", "usage: expect not-sounding CUE"},
        {"expect not-sounding a b", "usage: expect not-sounding CUE"},
    };
    for (const auto& c : cases) {
        const Command cmd = parseLine(c.line, 3);
        EXPECT_EQ(cmd.op, Op::Invalid) << c.line;
        EXPECT_NE(cmd.error.find(c.why), std::string::npos) << c.line << " -> " << cmd.error;
    }
}

TEST(ScriptParse, CommentsAndBlankLinesGiveNoCommand)
{
    std::istringstream in("# a comment\n\n   \ntick 2 # two\r\n  # indented\nback\n");
    const auto cmds = automation::parseScript(in);
    // The size is asserted first because the lines below index into the list.
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].line, 4);
    EXPECT_EQ(cmds[0].count, 2);
    EXPECT_EQ(cmds[1].line, 6);
    EXPECT_EQ(cmds[1].op, Op::Back);
}

// The table gives argument lists with the message part they must produce, or null where they are
// accepted; after it, two accepted lists are checked for the values they set.
TEST(CommandLine, Options)
{
    struct Case {
        std::vector<const char*> args;
        const char* error;  // null: accepted
    };
    // Two limits apply to --size. 4096x4096 and 8192x2048 both have 16777216 pixels, exactly the
    // bound, and 4097x4096 has 4096 too many. 8193x1024 has about half of that number but one side
    // too long. Also note that an empty value is accepted for --lang and --languages but refused
    // for --script and --audio-out.
    const Case cases[] = {
        {{"--headless", "--script", "-"}, nullptr},
        {{"--headless",  "--script",   "a.kbs",    "--lang",      "fr",       "--languages",
          "fr-CA,en-US", "--channel",  "vtech",    "--trace",     "-",        "--assets",
          "x",           "--site-url", "http://s", "--probe-url", "http://p", "--store-port",
          "1668",        "--seed",     "42"},
         nullptr},
        {{"--size", "800x600"}, nullptr},
        {{"--headless", "--script", "-", "--lang", "", "--languages", ""}, nullptr},
        {{"--headless", "--script", ""}, "--script needs a value"},
        {{"--record", "session.kbs"}, nullptr},
        {{"--fast"}, "unknown option '--fast'"},
        {{"--headless", "--script"}, "--script needs a value"},
        {{"--store-port", "http"}, "--store-port needs a port number"},
        {{"--store-port", "70000"}, "--store-port needs a port number"},
        {{"--seed", "-1"}, "--seed needs a whole number"},
        {{"--size", "800"}, "--size needs WIDTHxHEIGHT"},
        // A tablet's largest screen and the largest square drawn; past them, a frame's memory.
        {{"--size", "2732x2048"}, nullptr},
        {{"--size", "4096x4096"}, nullptr},
        {{"--size", "8192x2048"}, nullptr},
        {{"--size", "8192x8192"}, "is more than the book can draw: more than 16777216 pixels"},
        {{"--size", "4097x4096"}, "is more than the book can draw"},
        {{"--size", "8193x1024"}, "a side larger than 8192 pixels"},
        {{"--size", "16384x16384"}, "is more than the book can draw"},
        {{"--headless", "--script", "a", "--record", "b"}, "cannot be used with --headless"},
        {{"--script", "a"}, "add --headless"},
        {{"--headless", "--script", "-", "--no-accelerometer"}, nullptr},
        {{"--no-accelerometer"}, "add --headless"},
        {{"--headless", "--script", "-", "--audio-out", "mix.wav"}, nullptr},
        {{"--audio-out", "mix.wav"}, "add --headless"},
        {{"--headless", "--script", "-", "--audio-out", ""}, "--audio-out needs a value"},
    };
    for (const auto& c : cases) {
        // The program's own name takes the first place, as in a real argv, so the row's arguments
        // start at 1.
        std::vector<const char*> argv{"kelmo-book"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // New options for each row, so that a value set by one row can't make another one
        // acceptable.
        app::Options o;
        std::string error;
        const bool ok = app::parseOptions(static_cast<int>(argv.size()), argv.data(), o, error);
        EXPECT_EQ(ok, c.error == nullptr) << argv[1] << ": " << error;
        if (c.error) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }

    // The doubled comma leaves an empty entry in the language list, which must be dropped: two
    // languages are expected, not three.
    const char* argv[] = {"kelmo-book",   "--headless",   "--script", "a",      "--languages",
                          "fr-CA,,de-DE", "--store-port", "1668",     "--seed", "7",
                          "--size",       "2048x1536"};
    app::Options o;
    std::string error;
    // The count must match the entries of argv: 12 here and 5 for the shorter list below.
    ASSERT_TRUE(app::parseOptions(12, argv, o, error)) << error;
    EXPECT_EQ(o.languages, (std::vector<std::string>{"fr-CA", "de-DE"}));
    // No --lang was given, so this is the default.
    EXPECT_EQ(o.lang, "en");
    EXPECT_EQ(o.storePort, 1668);
    EXPECT_EQ(o.seed, 7u);
    EXPECT_EQ(o.width, 2048);
    EXPECT_EQ(o.height, 1536);
    EXPECT_FALSE(o.noAccelerometer);

    // --no-accelerometer stands before the --headless it needs, so that need can't be judged until
    // the whole line has been read.
    const char* without[] = {"kelmo-book", "--no-accelerometer", "--headless", "--script", "-"};
    app::Options n;
    ASSERT_TRUE(app::parseOptions(5, without, n, error)) << error;
    EXPECT_TRUE(n.noAccelerometer);
}

// A key is known by its shape: 32 hex digits as a whole part of the path, up to a `?` or the end
// of the text.
TEST(Trace, SecretsAreMasked)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // The second row has a word before the address: masking works inside a longer trace line, not
    // just on a bare address.
    const Case cases[] = {
        {"http://127.0.0.1:1668/0123456789abcdef0123456789abcdef?category=x",
         "http://127.0.0.1:1668/***?category=x"},
        {"webview http://127.0.0.1:1668/0123456789abcdef0123456789abcdef",
         "webview http://127.0.0.1:1668/***"},
        // Not a key: 31 digits, or more letters after them.
        {"http://h/0123456789abcdef0123456789abcde", "http://h/0123456789abcdef0123456789abcde"},
        {"http://h/0123456789abcdef0123456789abcdefx",
         "http://h/0123456789abcdef0123456789abcdefx"},
        {"http://h/kelmoapps/page.html", "http://h/kelmoapps/page.html"},
    };
    for (const auto& c : cases) EXPECT_EQ(automation::maskSecrets(c.in), c.out);
}

TEST(Trace, LinesCarryWholeBookMilliseconds)
{
    // The recorder asks this function for the time at each entry, so the test moves the clock by
    // assigning to now.
    double now = 0;
    automation::TraceRecorder trace([&] { return now; });
    std::ostringstream out;
    trace.setOutput(&out);
    // Times are rounded, not cut off: 19.9999999 has to print as 20, where cutting would give 19.
    now = 19.9999999;
    trace.event("screen 1");
    now = 1480;
    // A line break in a message would split the entry in two, so it becomes a space. line() also
    // puts `log` in front, which event() does not.
    trace.line("two\nlines");
    EXPECT_EQ(out.str(), "20 screen 1\n1480 log two lines\n");
    ASSERT_EQ(trace.entries().size(), 2u);
    EXPECT_EQ(trace.entries()[1].text, "log two lines");
}

// Each answer the book receives leaves one line, with its status and redirect, before the
// book's own handler runs.
TEST(Trace, HttpAnswersAreTraced)
{
    // Keeps the answers back until pump is called, so the test can look at the trace between
    // sending and answering. Whatever the address, the answer is status 302 with the redirect flag
    // set.
    struct QueuedHttp : platform::Http {
        std::vector<
            std::pair<std::function<void(const platform::HttpResponse&)>, platform::HttpResponse>>
            queue;
        void get(const std::string&,
                 std::function<void(const platform::HttpResponse&)> done) override
        {
            queue.push_back({std::move(done), {302, true, "", ""}});
        }
        void pump() override
        {
            for (auto& [done, r] : queue) done(r);
            queue.clear();
        }
        bool pending() const override { return !queue.empty(); }
    } inner;
    automation::TraceRecorder trace([] { return 1700.0; });
    automation::TracedHttp http(inner, trace);
    int heard = 0;
    http.get("http://127.0.0.1:1668/0123456789abcdef0123456789abcdef", [&](const auto& r) {
        // This check runs inside the book's handler: the trace entry has to be there already.
        // heard, tested after the pump, proves that the handler did run.
        EXPECT_EQ(trace.entries().size(), 1u);
        heard = r.status;
    });
    // TracedHttp reports the state of the client it wraps.
    EXPECT_TRUE(http.pending());
    EXPECT_TRUE(trace.entries().empty());
    // Noted as sent, before any answer, with the key masked.
    ASSERT_EQ(trace.requests().size(), 1u);
    EXPECT_EQ(trace.requests()[0].url, "http://127.0.0.1:1668/***");
    // The request remembers how many trace entries stood before it, here none.
    EXPECT_EQ(trace.requests()[0].atEntry, 0u);
    http.pump();
    EXPECT_EQ(heard, 302);
    ASSERT_EQ(trace.entries().size(), 1u);
    EXPECT_EQ(automation::TraceRecorder::format(trace.entries()[0]),
              "1700 http GET http://127.0.0.1:1668/*** -> 302 redirected=1");
}

// Failures name their line and why; the script goes on; the closing line counts the verdicts.
TEST(ScriptRun, TracedLinesAreCheckedSinceTheMarkAndWhole)
{
    const BookRun run = runBook("--headless --assets " + kFixture,
                                "wait 200\n"
                                "expect traced screen 1\n"
                                "expect not-traced screen 1\n"
                                "mark\n"
                                "expect not-traced screen 1\n"
                                "expect traced screen 1\n"
                                "expect traced screen\n");
    EXPECT_EQ(run.rc, 1);
    EXPECT_EQ(run.out,
              "FAIL line 3: the trace had 'screen 1'\n"
              "FAIL line 6: no trace line 'screen 1'\n"
              "FAIL line 7: no trace line 'screen'\n"
              "2 passed, 3 failed\n");
}

// Plays one script in which nearly every line fails, to fix the wording of the failures, and then
// goes through the exit codes.
TEST(ScriptRun, FailuresAndExitCodes)
{
    const std::string assets = "--headless --assets " + kFixture;
    const BookRun run = runBook(assets,
                                "tick\n"
                                "expect screen 2\n"
                                "wait 200\n"
                                "expect visible mainMenuClip/ACTfoo\n"
                                "expect visible nowhere/soleil\n"
                                "frobnicate\n"
                                "tap mainMenuClip/cachette\n"
                                "up 3\n"
                                "expect played 2 intro\n"
                                "expect not-played intro\n"
                                "expect sounding thunder\n"
                                "expect hidden mainMenuClip/soleil\n"
                                "expect browser http://example.org/\n"
                                "expect exited\n"
                                "expect logged nothing of the sort\n"
                                "expect frame mainMenuClip/soleil 1\n"
                                "expect scale mainMenuClip/soleil 0.5 1\n"
                                "expect position mainMenuClip/ACTsol 500 421\n"
                                "expect label mainMenuClip/soleil bas\n"
                                "expect screen histoire009\n"
                                "expect missing mainMenuClip/soleil\n"
                                "expect visible mainMenuClip/soleil\n"
                                "expect flag RefsX.shakeIt04 true\n"
                                "expect flag RefsX.shakeIt4 false\n"
                                "expect flag shakeIt04 false\n"
                                "expect flag RefsX.shakeIt04 maybe\n"
                                "expect index mainMenuClip/ACTsol 1\n"
                                "expect index mainMenuClip/ACTnone 0\n"
                                "expect index touchPad\n"
                                "expect not-sounding intro\n"
                                "expect not-sounding thunder\n"
                                "activate 1\n");
    EXPECT_EQ(run.rc, 1);
    EXPECT_EQ(run.out,
              "FAIL line 2: the root timeline shows frame 1\n"
              "FAIL line 4: no clip 'mainMenuClip/ACTfoo' (not found: ACTfoo)\n"
              "FAIL line 5: no clip 'nowhere/soleil' (not found: nowhere)\n"
              "FAIL line 6: unknown command 'frobnicate'\n"
              "FAIL line 7: no point of 'mainMenuClip/cachette' is reached by a touch\n"
              "FAIL line 8: touch 3 is not down\n"
              "FAIL line 9: intro played 1 times, not 2\n"
              "FAIL line 10: intro played 1 times\n"
              "FAIL line 11: unknown cue 'thunder'\n"
              "FAIL line 12: 'mainMenuClip/soleil' is seen\n"
              "FAIL line 13: no browser or web view opened http://example.org/\n"
              "FAIL line 14: the book did not exit\n"
              "FAIL line 15: nothing logged 'nothing of the sort'\n"
              "FAIL line 16: 'mainMenuClip/soleil' is on frame 2, not 1\n"
              "FAIL line 17: 'mainMenuClip/soleil' has scale 0.5 0.5\n"
              "FAIL line 18: 'mainMenuClip/ACTsol' is at 500 420\n"
              "FAIL line 19: 'mainMenuClip/soleil' has label 'haut', not 'bas'\n"
              "FAIL line 20: the root timeline has no label 'histoire009'\n"
              "FAIL line 21: 'mainMenuClip/soleil' is on the display list\n"
              "FAIL line 23: RefsX.shakeIt04 is false\n"
              "FAIL line 24: no shared flag 'RefsX.shakeIt4' (flags are named like "
              "RefsX.shakeIt04 or RefsANDROID.isKURIO)\n"
              "FAIL line 25: no shared flag 'shakeIt04' (flags are named like "
              "RefsX.shakeIt04 or RefsANDROID.isKURIO)\n"
              "FAIL line 26: usage: expect flag NAME true|false\n"
              "FAIL line 27: 'mainMenuClip/ACTsol' is at index 2, not 1\n"
              "FAIL line 28: no clip 'mainMenuClip/ACTnone' (not found: ACTnone)\n"
              "FAIL line 29: usage: expect index NAME N\n"
              "FAIL line 30: intro is sounding on 1 channel\n"
              "FAIL line 31: unknown cue 'thunder'\n"
              "FAIL line 32: activate takes no arguments\n"
              "1 passed, 29 failed\n");

    // The exit code is 0 when nothing failed, 1 when a script line failed, and 2 when the script
    // could not be read or the arguments were refused.
    EXPECT_EQ(runBook(assets, "tick\nexpect screen 1\n").out, "1 passed, 0 failed\n");
    EXPECT_EQ(runBook(assets, "tick\nexpect screen 1\n").rc, 0);
    EXPECT_EQ(runBook(assets + " --script /no/such/script.kbs").rc, 2);
    // A folder opens like a file but reads nothing: not an empty script that passes.
    EXPECT_EQ(runBook(assets + " --script " + kFixture).rc, 2);
    // The last three are refused arguments: an unknown option, an unknown channel, and headless
    // with no script.
    EXPECT_EQ(runBook("--headless --bogus").rc, 2);
    EXPECT_EQ(runBook(assets + " --channel nintendo", "tick\n").rc, 2);
    EXPECT_EQ(runBook("--headless").rc, 2);
}

// Colour transforms: what the tint lines accept, and on the book's colouring book, where a zone
// painted red carries the red pot's multipliers, each verdict with its tolerance.
TEST(ScriptRun, TintExpectations)
{
    struct Case {
        const char* line;
        const char* error;  // a part of the parse error; null: the line parses
    };
    // A tint has four multipliers and, optionally, four offsets. It is four values or eight: five
    // are refused.
    const Case cases[] = {
        {"expect tint a 1 1 1 1", nullptr},
        {"expect tint a 0.5 * 1 1 255 0 * 0", nullptr},
        {"expect same-tint a b/c", nullptr},
        {"expect tint a 1 1 1", "usage: expect tint NAME RM GM BM AM [RO GO BO AO]"},
        {"expect tint a 1 1 1 1 0", "usage: expect tint"},
        {"expect tint a 1 red 1 1", "usage: expect tint"},
        {"expect same-tint a", "usage: expect same-tint A B"},
        {"expect same-tint a b c", "usage: expect same-tint A B"},
    };
    for (const Case& c : cases) {
        const Command cmd = parseLine(c.line, 3);
        if (!c.error) {
            EXPECT_EQ(cmd.op, Op::Expect) << c.line << ": " << cmd.error;
            continue;
        }
        EXPECT_EQ(cmd.op, Op::Invalid) << c.line;
        EXPECT_NE(cmd.error.find(c.error), std::string::npos) << c.line << ": " << cmd.error;
    }
    // Indexes 0 to 3 are the multipliers and 4 to 7 the offsets. Offsets left out are still
    // checked, against 0, so the short form also demands that nothing is added to the colour.
    const Command skip = parseLine("expect tint a 0.5 * 1 1", 1);
    EXPECT_FALSE(skip.tintChecked[1]);
    EXPECT_TRUE(skip.tintChecked[0] && skip.tintChecked[4] && skip.tintChecked[7]);
    EXPECT_DOUBLE_EQ(skip.tint[0], 0.5);
    EXPECT_DOUBLE_EQ(skip.tint[4], 0);

    // The red pot is 0xe8403a as multipliers: 0.909804 0.25098 0.227451.
    const BookRun run = runBook("--headless",
                                "wait 2100\n"
                                "tap mainMenuClip/Bonus\n"
                                "tap bonusClip/potPage01Couleur03\n"
                                "tap bonusClip/zone01Page01\n"
                                "expect tint bonusClip/zone01Page01 0.91 0.25 0.23 1\n"
                                "expect tint bonusClip/zone01Page01 0.9 0.26 * 1 0.4 0 0 -0.4\n"
                                "expect same-tint bonusClip/zone01Page01 potPage01Couleur03\n"
                                "expect tint bonusClip/zone01Page01 0.92 * * *\n"
                                "expect tint bonusClip/zone01Page01 * * * * * 0.6 * *\n"
                                "expect tint bonusClip/zone01Page01 * * * 0.5 * * * *\n"
                                "expect same-tint bonusClip/zone01Page01 couleurFond01\n"
                                "expect tint bonusClip/nowhere 1 1 1 1\n"
                                "expect same-tint bonusClip/zone01Page01 bonusClip/nowhere\n"
                                "expect same-tint nowhere couleurFond01\n");
    EXPECT_EQ(run.rc, 1);
    // 0xe8 is 232, and 232 / 255 gives 0.909804; 0x40 and 0x3a give the next two in the same way.
    // The last four numbers are the offsets.
    const std::string red = "'bonusClip/zone01Page01' has tint 0.909804 0.25098 0.227451 1 0 0 0 0";
    const std::string blank = "'couleurFond01' has tint 1 1 1 1 0 0 0 0";
    EXPECT_EQ(run.out, "FAIL line 8: " + red + "\n" + "FAIL line 9: " + red + "\n" +
                           "FAIL line 10: " + red + "\n" + "FAIL line 11: " + red + ", " + blank +
                           "\n" +
                           "FAIL line 12: no clip 'bonusClip/nowhere' (not found: nowhere)\n" +
                           "FAIL line 13: no clip 'bonusClip/nowhere' (not found: nowhere)\n" +
                           "FAIL line 14: no clip 'nowhere' (not found: nowhere)\n" +
                           "3 passed, 7 failed\n");
}

// The fixture scenario's trace, line by line, has the shapes the trace contract gives, in time
// order, with the events the scene must produce at their times.
TEST(ScriptRun, TraceLinesFollowTheContract)
{
    const std::string file =
        testing::TempDir() + "automation_trace_" + std::to_string(getpid()) + ".txt";
    const BookRun run =
        runBook("--headless --assets " + kFixture + " --channel kurio --trace " + file +
                " --script " KELMO_SOURCE_DIR "/tests/book/automation/runner_fixture.kbs");
    // Asserted before the trace is read, since a failed scenario would make the differences below
    // hard to understand.
    ASSERT_EQ(run.rc, 0) << run.out;
    // The two raw strings are joined into one pattern. Group 1 is the time, and what follows must
    // be one of the listed events up to the end of the line, so a new kind of trace event needs
    // its shape added here.
    const std::regex shape(
        R"(^(\d+) (screen \d+( \w+)?|(play|stop|end) \w+ \w+|stopall|log .*|browser \S+|)"
        R"(webview \S+|http GET \S+ -> \d+ redirected=[01]|missing \S+ \S+|exit)$)");
    std::ifstream in(file);
    std::string line;
    std::vector<std::string> lines;
    long long last = 0;
    while (std::getline(in, line)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
        const long long ms = std::stoll(m[1]);
        // Equal times are allowed because several events can fall in one frame, such as the play
        // and the stopall at 660.
        EXPECT_GE(ms, last) << line;
        last = ms;
        // Log lines have their shape and time checked but stay out of the exact list below.
        if (line.find(" log ") == std::string::npos) lines.push_back(line);
    }
    // The first `onglets` runs from 240 to 440 and gets an `end` line. The second starts at 660
    // and is silenced by the stopall of the same frame, so it has none: `end` stands for a sound
    // that ran out by itself.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "20 screen 1",
                         "200 screen 11 mainMenu",
                         "200 play soundKelmoV03 intro",
                         "240 play soundKelmo onglets",
                         "440 end soundKelmo onglets",
                         "660 play soundKelmo onglets",
                         "660 stopall",
                         "1660 stopall",
                         "1660 play soundKelmo quit",
                         "1680 stopall",
                         "1680 stopall",
                         "1680 play soundKelmo quit",
                         "1700 exit",
                     }));
}

// What the promotion opens reaches the trace masked, and `expect browser` reads it there.
TEST(ScriptRun, BrowserAndWebViewCallsAreTraced)
{
    // Default options are enough here, as the session is built directly and no command line is
    // parsed.
    app::HeadlessSession session(app::Options{}, kFixture);
    ASSERT_TRUE(session.start());
    std::ostringstream report;
    automation::ScriptRunner runner(session.book(), session.trace(), report);
    // Each call numbers its lines from 1 again, but the runner keeps its mark and its counts, so
    // the mark set by the first call still holds in the second.
    auto run = [&](const std::string& text) {
        std::istringstream in(text);
        runner.run(automation::parseScript(in));
    };
    run("tick\nmark\n");
    // The device is called directly, which tests the tracing without playing the way through the
    // promotion.
    session.device().browser->open("http://example.org/kelmoapps/store.html");
    session.device().webView->show("http://127.0.0.1:1668/0123456789abcdef0123456789abcdef?a=1",
                                   {51, 38, 921, 691});
    run("expect browser http://example.org/kelmoapps/store.html\n"
        "expect browser http://127.0.0.1:1668/***?a=1\n"
        "mark\n"
        "expect browser http://example.org/kelmoapps/store.html\n");
    EXPECT_EQ(runner.passed(), 2);
    EXPECT_EQ(report.str(),
              "FAIL line 4: no browser or web view opened "
              "http://example.org/kelmoapps/store.html\n");
    const auto& entries = session.trace().entries();
    // Makes sure that there is a last entry before it is indexed from the end.
    ASSERT_GE(entries.size(), 2u);
    // The rectangle is written as position and then size, and the time is 20 because a single tick
    // has passed.
    EXPECT_EQ(automation::TraceRecorder::format(entries[entries.size() - 1]),
              "20 webview http://127.0.0.1:1668/***?a=1 51,38 921x691");
}

// With --no-accelerometer the device reports none and an `accel` line sends nothing; by default
// every line is one reading, in order.
TEST(ScriptRun, AccelLinesNeedAnAccelerometer)
{
    for (const bool none : {false, true}) {
        // Adds the round's name to a failure message, since both rounds run the same checks.
        SCOPED_TRACE(none ? "no accelerometer" : "accelerometer");
        app::Options options;
        options.noAccelerometer = none;
        app::HeadlessSession session(options, kFixture);
        ASSERT_TRUE(session.start());
        std::ostringstream report;
        automation::ScriptRunner runner(session.book(), session.trace(), report);
        auto run = [&](const std::string& text) {
            std::istringstream in(text);
            runner.run(automation::parseScript(in));
        };
        // A frame runs first because the listener below is attached to the root timeline, which is
        // asserted to exist.
        run("tick\n");
        rt::Stage& stage = session.book().stage();
        ASSERT_NE(session.book().rootTimeline(), nullptr);
        std::vector<double> heard;
        stage.addAccelListener(*session.book().rootTimeline(), "probe",
                               [&](const rt::AccelReading& r) { heard.push_back(r.x); });
        // Two different readings, so that the list shows their order as well as their number.
        run("accel 0.5 0 -1\naccel -0.25 0 -1\n");
        EXPECT_EQ(stage.accelerometerSupported(), !none);
        const std::vector<double> sent{0.5, -0.25};
        EXPECT_EQ(heard, none ? std::vector<double>() : sent);
        // Sending nothing is not a failure: the `accel` lines leave no report in either round.
        EXPECT_EQ(report.str(), "");
    }
    // The option reaches the device through the command line too.
    const BookRun run = runBook("--headless --no-accelerometer --assets " + kFixture,
                                "tick\naccel 1 0 0\nexpect screen 1\n");
    // The `accel` line counts neither as passed nor as failed, so the single verdict comes from
    // `expect screen 1`.
    EXPECT_EQ(run.rc, 0);
    EXPECT_EQ(run.out, "1 passed, 0 failed\n");
}

}  // namespace
