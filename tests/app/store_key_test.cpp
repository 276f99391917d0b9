/*
 * Tests how the store's access key gets into the book and where it may show up again. The first
 * tests play the promotion flow against a local PromoSite, once as a child process whose output
 * files are searched for the key, and once in process to compare the request for several
 * languages. The later ones call promotionSettings directly, with odd key files and with the
 * environment variable set. Keys are random, so finding one in a text can't be a coincidence.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "app/options.h"
#include "app/promotion_settings.h"
#include "app/session.h"
#include "automation/runner.h"
#include "automation/script.h"
#include "promo_site.h"

namespace {

// A file that can't be opened reads as an empty text.
std::string readAll(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A key made for this run alone.
std::string freshKey(const char* alphabet = "0123456789abcdef")
{
    std::random_device rd;
    std::string key;
    // The alphabet must have at least 16 characters, since the index runs from 0 to 15.
    for (int i = 0; i < 32; ++i) key += alphabet[rd() % 16];
    return key;
}

struct KeyCase {
    const char* name;
    bool viaFile;     // --store-key-file, else KELMO_STORE_KEY
    bool wellFormed;  // 32 lower-case hex digits
};

// GoogleTest finds this overload by the argument's type and prints the name in place of the
// struct's raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class StoreKey : public ::testing::TestWithParam<KeyCase> {};

// The VTech flow with a known key: the store service is sent the key, and the key is in no log,
// trace, standard output or standard error; a malformed key gives one line without it and no
// store view.
TEST_P(StoreKey, ReachesOnlyTheStoreService)
{
    const KeyCase& c = GetParam();
    promo_test::PromoSite site(KELMO_PROMO_FIXTURES);
    // The site has to be up before the command is built, because its address and store port go
    // into the arguments.
    ASSERT_TRUE(site.start());
    // The malformed key still has 32 characters; its upper-case letters are what is wrong with it.
    const std::string key = c.wellFormed ? freshKey() : freshKey("0123456789ABCDEF");
    const std::string dir = testing::TempDir() + "store_key_" + std::to_string(getpid()) + "_";
    const std::string script = dir + "flow.kbs", trace = dir + "trace.txt", out = dir + "out.txt",
                      err = dir + "err.txt", keyFile = dir + "key.txt";
    // The unnamed stream is destroyed at the end of the statement, which writes out and closes the
    // file before the book reads it.
    std::ofstream(script) << "wait 2100\nsettle\ntap moreApps\ntap opt1\nsettle\n"
                             "tap mCloseButton\nexpect screen mainMenu\n";
    // The newline is not part of the key: the request expected below has none.
    std::ofstream(keyFile) << key << "\n";
    // An assignment in front of the command sets the variable for that one process, so the test's
    // own environment stays as it was.
    std::string cmd = std::string(c.viaFile ? "" : "KELMO_STORE_KEY=" + key + " ") +
                      KELMO_BOOK_EXE + " --headless --channel vtech --seed 2 --probe-url " +
                      site.siteUrl() + "probe/plain --site-url " + site.siteUrl() +
                      " --store-port " + std::to_string(site.storePort()) + " --trace " + trace +
                      (c.viaFile ? " --store-key-file " + keyFile : "") + " --script " + script +
                      " >" + out + " 2>" + err;
    const int status = std::system(cmd.c_str());
    // system returns a wait status, and the exit code in it has a meaning only if the process
    // ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    // Without a store view the tap on mCloseButton has nothing to reach, so the malformed case
    // ends with the code for failed script lines.
    EXPECT_EQ(WEXITSTATUS(status), c.wellFormed ? 0 : 1) << readAll(out);

    const auto asked = site.storeRequests();
    const std::string traceText = readAll(trace);
    if (c.wellFormed) {
        ASSERT_EQ(asked.size(), 1u);
        // The request carries the real key, while the trace of the same address must show *** in
        // its place.
        EXPECT_EQ(asked[0], "/" + key +
                                "?category=translate_us_eng_learning_games&filter="
                                "translate_us_eng_studio_kelmo");
        EXPECT_NE(traceText.find("webview http://127.0.0.1:" + std::to_string(site.storePort()) +
                                 "/***?category="),
                  std::string::npos)
            << traceText;
    } else {
        EXPECT_TRUE(asked.empty());
        EXPECT_EQ(traceText.find("webview"), std::string::npos);
        size_t lines = 0;
        for (size_t at = traceText.find("log store:"); at != std::string::npos;
             at = traceText.find("log store:", at + 1))
            ++lines;
        EXPECT_EQ(lines, 1u) << traceText;
    }
    // This runs for the malformed key too, which must not be echoed in a complaint about it. The
    // key file is left out because it holds the key on purpose.
    for (const std::string& file : {trace, out, err}) {
        const std::string text = readAll(file);
        EXPECT_EQ(text.find(key), std::string::npos) << file << ":\n" << text;
    }
    for (const std::string& file : {script, trace, out, err, keyFile}) std::remove(file.c_str());
}

// The last argument names the tests after their cases, so those names must be letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Vtech, StoreKey,
                         ::testing::Values(KeyCase{"fromTheEnvironment", false, true},
                                           KeyCase{"fromAFile", true, true},
                                           KeyCase{"malformed", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// What the store service itself is asked for, by the first preferred language: the key as the
// path, then category and filter in this order.
TEST(StoreService, RecordsThePathAndQueryOfTheLanguage)
{
    struct Case {
        const char* languages;
        const char* query;
    };
    // In the last row es-ES comes first and gets the US English query; the fr-FR behind it is not
    // tried.
    const Case cases[] = {
        {"fr-CA", "?category=translate_ca_fre_games&filter=translate_ca_fre_studio_kelmo"},
        {"de-DE", "?category=translate_de_ger_games&filter=translate_de_ger_studio_kelmo"},
        {"es-ES,fr-FR",
         "?category=translate_us_eng_learning_games&filter=translate_us_eng_studio_kelmo"},
    };
    const std::string key = freshKey();
    const std::string keyFile = testing::TempDir() + "store_service_" + std::to_string(getpid());
    // No newline this time: the key is read the same with or without one.
    std::ofstream(keyFile) << key;
    for (const Case& c : cases) {
        // A new site for each language starts with an empty request list, so the comparison below
        // sees this run's request alone.
        promo_test::PromoSite site(KELMO_PROMO_FIXTURES);
        ASSERT_TRUE(site.start());
        std::string error;
        app::Options options;
        const std::string port = std::to_string(site.storePort());
        const std::string url = site.siteUrl(), probe = url + "probe/plain";
        const char* argv[] = {"kelmo-book",       "--headless",    "--script",     "-",
                              "--languages",      c.languages,     "--probe-url",  probe.c_str(),
                              "--site-url",       url.c_str(),     "--store-port", port.c_str(),
                              "--store-key-file", keyFile.c_str(), "--seed",       "2",
                              "--channel",        "vtech"};
        // 18 is the number of entries in argv. The `-` only satisfies the options: the script
        // comes from the string below, not from standard input.
        ASSERT_TRUE(app::parseOptions(18, argv, options, error)) << error;
        app::HeadlessSession session(options, KELMO_ASSET_DIR);
        ASSERT_TRUE(session.start());
        std::ostringstream report;
        automation::ScriptRunner runner(session.book(), session.trace(), report);
        std::istringstream script("wait 2100\nsettle\ntap moreApps\ntap opt1\nsettle\n");
        runner.run(automation::parseScript(script));
        EXPECT_EQ(runner.failed(), 0) << report.str();
        EXPECT_EQ(site.storeRequests(), std::vector<std::string>{"/" + key + c.query})
            << c.languages;
    }
    std::remove(keyFile.c_str());
}

struct Lines : platform::Log {
    std::vector<std::string> lines;
    void line(const std::string& text) override { lines.push_back(text); }
};

// A key file that is no key file (endless, a folder, a pipe no one writes, far too large, absent)
// is not read: one line says why, and the store stays closed; the book goes on.
TEST(StoreKeyFile, WhatIsNoKeyFileIsRefusedWithItsReason)
{
    const std::string dir = testing::TempDir() + "key_files_" + std::to_string(getpid());
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const std::string pipe = dir + "/pipe", large = dir + "/large", key = dir + "/key";
    // Opening a pipe that has no writer blocks the reader, so the file's type has to be checked
    // before it is opened in the ordinary way.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // 32 characters and 4096 spaces make 4128 bytes. The size alone refuses the file, though a
    // good key stands at its start.
    std::ofstream(large) << freshKey() << std::string(4096, ' ');
    // The blanks around this key must be trimmed, as the size expected below is 32.
    std::ofstream(key) << "  " << freshKey() << "\n";
    struct Case {
        std::string file;
        const char* reason;  // empty: the key is read
    };
    const Case cases[] = {
        {"/dev/zero", "it is not a regular file"},
        {dir, "it is a folder"},
        {pipe, "it is not a regular file"},
        {large, "it is larger than 256 bytes"},
        {dir + "/absent", "No such file or directory"},
        {key, ""},
    };
    const auto vtech = *book::RefsANDROID::forChannel("vtech");
    for (const Case& c : cases) {
        app::Options options;
        options.storeKeyFile = c.file;
        Lines log;
        const auto settings = app::promotionSettings(options, vtech, &log, false);
        if (*c.reason) {
            EXPECT_TRUE(settings.storeKey.empty()) << c.file;
            // Comparing the whole list checks the wording and also that nothing else was logged.
            EXPECT_EQ(log.lines,
                      std::vector<std::string>{
                          std::string("store: cannot read the access key file: ") + c.reason})
                << c.file;
        } else {
            EXPECT_EQ(settings.storeKey.size(), 32u);
            EXPECT_TRUE(log.lines.empty());
        }
    }
    // The folder must be emptied first, since rmdir removes only empty ones.
    for (const std::string& file : {pipe, large, key}) std::remove(file.c_str());
    rmdir(dir.c_str());
}

// The variable is taken out of the environment once read, from a key file or not: a program
// the book starts (the system browser) does not inherit it.
TEST(StoreKeyVariable, NoProgramTheBookStartsInheritsIt)
{
    const std::string keyFile = testing::TempDir() + "key_env_" + std::to_string(getpid());
    std::ofstream(keyFile) << freshKey();
    const auto vtech = *book::RefsANDROID::forChannel("vtech");
    for (const bool viaFile : {false, true}) {
        const std::string key = freshKey();
        setenv("KELMO_STORE_KEY", key.c_str(), 1);
        app::Options options;
        if (viaFile) options.storeKeyFile = keyFile;
        Lines log;
        const auto settings = app::promotionSettings(options, vtech, &log, false);
        // With a key file given, its key wins over the variable; the two are drawn separately, so
        // equality tells which one was used.
        EXPECT_EQ(settings.storeKey == key, !viaFile);
        EXPECT_EQ(std::getenv("KELMO_STORE_KEY"), nullptr);
        std::string childEnv;
        if (FILE* child = popen("cat /proc/self/environ", "r")) {
            char buffer[4096];
            // The entries in environ are separated by zero bytes, so the length is passed on;
            // appending a C string would stop at the first entry.
            while (const size_t n = fread(buffer, 1, sizeof buffer, child))
                childEnv.append(buffer, n);
            pclose(child);
        }
        // Without this, a child that failed to run would let the two searches below succeed on an
        // empty text.
        EXPECT_FALSE(childEnv.empty());
        EXPECT_EQ(childEnv.find(key), std::string::npos);
        EXPECT_EQ(childEnv.find("KELMO_STORE_KEY"), std::string::npos);
    }
    std::remove(keyFile.c_str());
}

}  // namespace
