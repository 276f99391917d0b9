/*
 * Selects each channel by name and compares the seven static flags, read into an array, with an
 * array built from that name alone. The flags outlive a test, so the fixture puts the build's
 * channel back after each one. The tilt flags are static too, and starting a book must clear them.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "shell/refs.h"
#include "shell_fixture.h"

namespace {

using book::RefsANDROID;

// Same order as the flags in channelFlags(), since only() matches them by index.
const char* const kChannels[] = {"android", "amazon", "samsung", "tstore",
                                 "meep",    "kurio",  "vtech"};

std::array<bool, 7> channelFlags()
{
    return {RefsANDROID::isANDROID, RefsANDROID::isAMAZON, RefsANDROID::isSAMSUNG,
            RefsANDROID::isTSTORE,  RefsANDROID::isMEEP,   RefsANDROID::isKURIO,
            RefsANDROID::isVTECH};
}

// The flags of exactly one channel.
std::array<bool, 7> only(const std::string& channel)
{
    std::array<bool, 7> flags{};
    for (size_t k = 0; k < flags.size(); ++k) flags[k] = channel == kChannels[k];
    return flags;
}

class ChannelFlags : public ::testing::Test {
protected:
    // Without this, "vtech" would stay selected for later tests.
    void TearDown() override { RefsANDROID::selectChannel(KELMO_CHANNEL_NAME); }
};

TEST_F(ChannelFlags, TheBuildSetsItsOwnChannelAndNoOther)
{
    EXPECT_EQ(channelFlags(), only(KELMO_CHANNEL_NAME));
}

TEST_F(ChannelFlags, SelectingAChannelSetsExactlyItsFlagAndAnUnknownNameChangesNothing)
{
    for (const char* channel : kChannels) {
        SCOPED_TRACE(channel);
        EXPECT_TRUE(RefsANDROID::selectChannel(channel));
        EXPECT_EQ(channelFlags(), only(channel));
    }
    for (const char* bad : {"", "Android", "kurio ", "web"}) {
        SCOPED_TRACE(std::string("'") + bad + "'");
        EXPECT_FALSE(RefsANDROID::selectChannel(bad));
        // "vtech" is the last name the loop above selected, so a refused name must leave it set.
        EXPECT_EQ(channelFlags(), only("vtech"));
    }
    EXPECT_FALSE(RefsANDROID::selectChannel(nullptr));
    EXPECT_EQ(channelFlags(), only("vtech"));
}

TEST(TiltFlags, AFreshLaunchStartsWithBothFlagsClear)
{
    book::RefsX::shakeIt04 = true;
    book::RefsX::shakeIt03 = true;
    shelltest::HeadlessBook b;
    ASSERT_TRUE(b.started());
    EXPECT_FALSE(book::RefsX::shakeIt04);
    EXPECT_FALSE(book::RefsX::shakeIt03);
}

}  // namespace
