#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "app/options.h"
#include "app/session.h"
#include "automation/runner.h"
#include "automation/script.h"
#include "promo_site.h"

namespace {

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
    for (int i = 0; i < 32; ++i) key += alphabet[rd() % 16];
    return key;
}

struct KeyCase {
    const char* name;
    bool viaFile;     // --store-key-file, else KELMO_STORE_KEY
    bool wellFormed;  // 32 lower-case hex digits
};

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
    ASSERT_TRUE(site.start());
    const std::string key = c.wellFormed ? freshKey() : freshKey("0123456789ABCDEF");
    const std::string dir = testing::TempDir() + "store_key_" + std::to_string(getpid()) + "_";
    const std::string script = dir + "flow.kbs", trace = dir + "trace.txt", out = dir + "out.txt",
                      err = dir + "err.txt", keyFile = dir + "key.txt";
    std::ofstream(script) << "wait 2100\nsettle\ntap moreApps\ntap opt1\nsettle\n"
                             "tap mCloseButton\nexpect screen mainMenu\n";
    std::ofstream(keyFile) << key << "\n";
    std::string cmd = std::string(c.viaFile ? "" : "KELMO_STORE_KEY=" + key + " ") +
                      KELMO_BOOK_EXE + " --headless --channel vtech --seed 2 --probe-url " +
                      site.siteUrl() + "probe/plain --site-url " + site.siteUrl() +
                      " --store-port " + std::to_string(site.storePort()) + " --trace " + trace +
                      (c.viaFile ? " --store-key-file " + keyFile : "") + " --script " + script +
                      " >" + out + " 2>" + err;
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.wellFormed ? 0 : 1) << readAll(out);

    const auto asked = site.storeRequests();
    const std::string traceText = readAll(trace);
    if (c.wellFormed) {
        ASSERT_EQ(asked.size(), 1u);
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
    for (const std::string& file : {trace, out, err}) {
        const std::string text = readAll(file);
        EXPECT_EQ(text.find(key), std::string::npos) << file << ":\n" << text;
    }
    for (const std::string& file : {script, trace, out, err, keyFile}) std::remove(file.c_str());
}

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
    const Case cases[] = {
        {"fr-CA", "?category=translate_ca_fre_games&filter=translate_ca_fre_studio_kelmo"},
        {"de-DE", "?category=translate_de_ger_games&filter=translate_de_ger_studio_kelmo"},
        {"es-ES,fr-FR",
         "?category=translate_us_eng_learning_games&filter=translate_us_eng_studio_kelmo"},
    };
    const std::string key = freshKey();
    const std::string keyFile = testing::TempDir() + "store_service_" + std::to_string(getpid());
    std::ofstream(keyFile) << key;
    for (const Case& c : cases) {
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

}  // namespace
