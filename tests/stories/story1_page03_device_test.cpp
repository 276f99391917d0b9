// Story 1 page 3 and what the device gives it: without an accelerometer no reading ever comes,
// so the balloon stays in the tree and the text on its first part, the hotspots answer as before
// the shake, and the child still turns the page with the buttons; a broken reading is left out.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <sstream>
#include <string>

#include "app/options.h"
#include "app/session.h"
#include "automation/runner.h"
#include "automation/script.h"
#include "runtime/stage.h"
#include "shell/book.h"

namespace {

// The real book, driven by script lines, on a device with or without an accelerometer.
class Book {
public:
    explicit Book(bool accelerometer)
    {
        app::Options options;
        options.headless = true;
        options.noAccelerometer = !accelerometer;
        m_session = std::make_unique<app::HeadlessSession>(options, KELMO_ASSET_DIR);
        m_started = m_session->start();
        m_runner = std::make_unique<automation::ScriptRunner>(m_session->book(), m_session->trace(),
                                                              report);
    }
    bool started() const { return m_started; }
    app::HeadlessSession& session() { return *m_session; }
    void run(const std::string& text)
    {
        std::istringstream script(text);
        m_runner->run(automation::parseScript(script));
    }
    int failed() const { return m_runner->failed(); }
    bool logged(const std::string& line)
    {
        for (const auto& e : m_session->trace().entries())
            if (e.text == "log " + line) return true;
        return false;
    }
    std::ostringstream report;

private:
    std::unique_ptr<app::HeadlessSession> m_session;
    std::unique_ptr<automation::ScriptRunner> m_runner;
    bool m_started = false;
};

constexpr const char* kToPage3 = R"(
wait 2100
tap mainMenuClip/Histoire001
tick
tap nextBtn
tick
mark
tap nextBtn
tick
expect frame histoire001Clip 3
expect flag RefsX.shakeIt04 false
)";

TEST(Story1Page3, WithoutAccelerometerTheBalloonStaysAndThePageStillTurns)
{
    Book b(false);
    ASSERT_TRUE(b.started());
    b.run(kToPage3);
    b.run(R"(
accel 0 0 -1
accel 0.4 0 -1
tick 5
expect flag RefsX.shakeIt04 false
expect not-played feuillage
expect frame ballonPage03 1
expect visible ACTballonPage03
expect hidden ACTfeuillagePage03
tap ACTkelmoPage03
expect played 1 kelmoTriste
wait 5000
expect visible ACTkelmoPage03
expect visible bullePage03
expect frame textePage03EN 1
expect not-played starWin
tap nextBtn
tick
expect frame histoire001Clip 4
)");
    EXPECT_EQ(b.report.str(), "");
    EXPECT_EQ(b.failed(), 0);
    EXPECT_FALSE(b.logged("OK"));
}

// A reading that is not a number says so and is left out: it neither takes the shake nor spoils
// the reference held, so the next real jolt is taken.
TEST(Story1Page3, ABrokenReadingIsLeftOut)
{
    Book b(true);
    ASSERT_TRUE(b.started());
    b.run(kToPage3);
    EXPECT_TRUE(b.logged("OK"));
    rt::Stage& stage = b.session().book().stage();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    b.run("accel 0 0 -1\n");
    stage.accelerometer({nan, 0, -1});
    stage.accelerometer({0.5, nan, -1});
    EXPECT_TRUE(b.logged("accelerometre: lecture ignoree (pas un nombre)"));
    b.run(
        "expect flag RefsX.shakeIt04 false\n"
        "accel 0.4 0 -1\n"
        "expect flag RefsX.shakeIt04 true\n"
        "expect logged device has been shaked\n");
    EXPECT_EQ(b.report.str(), "");
    EXPECT_EQ(b.failed(), 0);
}

}  // namespace
