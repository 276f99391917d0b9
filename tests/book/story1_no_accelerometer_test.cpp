// Story 1 page 3 on a device without an accelerometer: no reading ever comes, so the balloon
// stays in the tree and the text on its first part, the hotspots answer as before the shake,
// and the child still turns the page with the buttons.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/options.h"
#include "app/session.h"
#include "automation/runner.h"
#include "automation/script.h"

namespace {

constexpr const char* kVisit = R"(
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
)";

TEST(Story1WithoutAccelerometer, TheBalloonStaysAndThePageStillTurns)
{
    app::Options options;
    options.headless = true;
    options.noAccelerometer = true;
    app::HeadlessSession session(options, KELMO_ASSET_DIR);
    ASSERT_TRUE(session.start());
    std::ostringstream report;
    automation::ScriptRunner runner(session.book(), session.trace(), report);
    std::istringstream script(kVisit);
    runner.run(automation::parseScript(script));
    EXPECT_EQ(report.str(), "");
    EXPECT_EQ(runner.failed(), 0);
    EXPECT_GT(runner.passed(), 0);
    for (const auto& e : session.trace().entries()) EXPECT_NE(e.text, "log OK");
}

}  // namespace
