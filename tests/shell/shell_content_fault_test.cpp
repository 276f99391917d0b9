// A broken scene, art or sound file leaves out only what needs it: the book starts, what depended
// on the file is an empty stand-in (or silent), and each fault is one line on standard error (and
// in the log).

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The book's assets, linked, with one file replaced by other text (or taken away).
class AssetsWithFile {
public:
    AssetsWithFile(const std::string& relPath, std::optional<std::string> text)
    {
        m_dir = fs::temp_directory_path() /
                ("kelmo-content-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        link(KELMO_ASSET_DIR, m_dir, fs::path(relPath));
        if (text) std::ofstream(m_dir / relPath, std::ios::binary) << *text;
    }
    ~AssetsWithFile() { fs::remove_all(m_dir); }
    std::string dir() const { return m_dir.string(); }

private:
    // Links every entry of src into dst, except along the way to `keep`, which is made of
    // folders of its own so that its last step can be replaced.
    static void link(const fs::path& src, const fs::path& dst, const fs::path& keep)
    {
        fs::create_directories(dst);
        const fs::path first = *keep.begin();
        for (const auto& e : fs::directory_iterator(src)) {
            const fs::path name = e.path().filename();
            if (name != first) {
                fs::create_symlink(e.path(), dst / name);
            } else if (e.is_directory()) {
                link(e.path(), dst / name, keep.lexically_relative(first));
            }
        }
    }

    fs::path m_dir;
};

struct BookRun {
    int rc;
    std::string out, err, trace;
};

BookRun runBook(const std::string& assets, const std::string& script, bool traced)
{
    const fs::path tmp = fs::temp_directory_path();
    const std::string tag = std::to_string(getpid());
    const fs::path scriptFile = tmp / ("content-" + tag + ".kbs");
    const fs::path errFile = tmp / ("content-" + tag + ".err");
    const fs::path traceFile = tmp / ("content-" + tag + ".trace");
    std::ofstream(scriptFile) << script;
    fs::remove(traceFile);
    const std::string cmd = std::string(KELMO_BOOK_EXE) + " --headless --assets '" + assets +
                            "' --script '" + scriptFile.string() + "'" +
                            (traced ? " --trace '" + traceFile.string() + "'" : "") + " 2>'" +
                            errFile.string() + "'";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    const int status = pclose(p);
    BookRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, slurp(errFile), slurp(traceFile)};
    fs::remove(scriptFile);
    fs::remove(errFile);
    fs::remove(traceFile);
    return r;
}

// A story 2 visit whose page buttons still lead back to the main menu.
const char* kStoryVisit = R"(wait 2100
expect screen mainMenu
tap mainMenuClip/Histoire002
tick
expect screen histoire002
tap nextBtn
tick
tap nextBtn
tick
tap nextBtn
tick
tap nextBtn
tick
expect screen mainMenu
)";

// Story 2's first page, its background left out: the leaves still go onto the pile.
const char* kPageWithoutBackground = R"(wait 2100
tap mainMenuClip/Histoire002
tick
expect frame histoire002Clip 1
expect visible feuille01Page01
drag feuille01Page01 to 470,590
expect frame tasFeuillePage01 2
)";

// An empty main menu: Back still asks and a second Back quits.
const char* kEmptyMenu = R"(wait 2100
expect screen mainMenu
back
settle
expect visible quitDialog
back
expect exited
)";

struct Fault {
    const char* name;
    const char* file;                // below the asset folder
    std::optional<std::string> text;  // nullopt: the file is taken away
    const char* script;
    std::vector<std::string> lines;  // each a prefix of one line of standard error, in order
    std::string standIn;             // a symbol shown empty, if any
};

void PrintTo(const Fault& c, std::ostream* os)
{
    *os << c.name;
}

const std::string kStory2 = slurp(fs::path(KELMO_ASSET_DIR) / "scenes/story2.json");

class ContentFault : public ::testing::TestWithParam<Fault> {};

TEST_P(ContentFault, TheBookStartsAndSaysWhyOnceOnStandardError)
{
    const Fault& c = GetParam();
    AssetsWithFile assets(c.file, c.text);
    for (const bool traced : {false, true}) {
        SCOPED_TRACE(traced ? "traced" : "not traced");
        const BookRun r = runBook(assets.dir(), c.script, traced);
        EXPECT_EQ(r.rc, 0) << r.out;
        EXPECT_TRUE(r.out.ends_with(" passed, 0 failed\n")) << r.out;
        const auto err = linesOf(r.err);
        ASSERT_EQ(err.size(), c.lines.size()) << r.err;
        for (size_t k = 0; k < err.size(); ++k)
            EXPECT_TRUE(err[k].starts_with(c.lines[k])) << err[k];
        if (!c.standIn.empty()) {
            EXPECT_NE(err.back().find(c.standIn), std::string::npos);
        }
        if (!traced) continue;
        // The same lines in the book's log, and no behaviour looked for what is not there.
        for (const auto& line : err) EXPECT_NE(r.trace.find("0 log " + line + "\n"), std::string::npos);
        EXPECT_EQ(r.trace.find(" missing "), std::string::npos) << r.trace;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ContentFault,
    ::testing::Values(
        Fault{"storyCutShort", "scenes/story2.json", kStory2.substr(0, kStory2.size() / 2),
              kStoryVisit,
              {"scene file left out: story2.json: not valid JSON",
               "shown empty for want of their content: histoire002Clip"},
              "histoire002Clip"},
        Fault{"storyWithAnUnknownField", "scenes/story2.json",
              R"({"symbols": {"histoire002Clip": {"frames": 4, "colour": 3}}})", kStoryVisit,
              {"scene file left out: story2.json: symbol histoire002Clip",
               "shown empty for want of their content: histoire002Clip"},
              "histoire002Clip"},
        Fault{"storyTakenAway", "scenes/story2.json", std::nullopt, kStoryVisit,
              {"shown empty for want of their content: histoire002Clip"}, "histoire002Clip"},
        Fault{"artNotSvg", "art/story2/fond.svg", std::string("<svg><g></svg>"),
              kPageWithoutBackground, {"art left out: art/story2/fond.svg: "}, ""},
        Fault{"artTakenAway", "art/story2/fond.svg", std::nullopt, kPageWithoutBackground,
              {"art left out: art/story2/fond.svg: cannot be read"}, ""},
        Fault{"soundTakenAway", "AS/soundAS/MAIN/quit.mp3", std::nullopt, kStoryVisit,
              {"audio: cannot decode AS/soundAS/MAIN/quit.mp3 (cannot read the file)"}, ""},
        Fault{"soundNotASound", "AS/soundAS/MAIN/quit.mp3", std::string(3000, 'x'), kStoryVisit,
              {"audio: cannot decode AS/soundAS/MAIN/quit.mp3 ("}, ""},
        Fault{"menuBroken", "scenes/menu.json", std::string("{\"symbols\": 3}"), kEmptyMenu,
              {"scene file left out: menu.json: ", "shown empty for want of their content: "},
              "mainMenuClip_16"}),
    [](const auto& info) { return std::string(info.param.name); });

// The window says the same lines on standard error, traced or not, beside its own ("window: ...").
TEST(ContentFault, TheWindowSaysEachFaultOnStandardErrorToo)
{
    AssetsWithFile assets("scenes/story2.json", std::string("{"));
    const fs::path errFile = fs::temp_directory_path() / ("content-window-" + std::to_string(getpid()));
    // SIGTERM after two seconds closes the window cleanly.
    const std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -s TERM 2 " +
                            std::string(KELMO_BOOK_EXE) + " --assets '" + assets.dir() +
                            "' >/dev/null 2>'" + errFile.string() + "'";
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 124) << status;
    std::vector<std::string> book;
    for (const auto& line : linesOf(slurp(errFile)))
        if (!line.starts_with("window: ")) book.push_back(line);
    fs::remove(errFile);
    ASSERT_EQ(book.size(), 2u);
    EXPECT_TRUE(book[0].starts_with("scene file left out: story2.json: not valid JSON")) << book[0];
    EXPECT_EQ(book[1], "shown empty for want of their content: histoire002Clip");
}

TEST(ContentFault, WithoutItsRootTimelineTheBookSaysSoAndFails)
{
    AssetsWithFile assets("scenes/root.json", std::string("[]"));
    const BookRun r = runBook(assets.dir(), "tick\n", false);
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.out.find("no usable content"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("scene file left out: root.json"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("no root timeline symbol kelmoBook3"), std::string::npos) << r.err;
}

}  // namespace
