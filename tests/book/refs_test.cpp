#include <gtest/gtest.h>

#include <array>
#include <string>

#include "book/refs.h"
#include "shell_fixture.h"

namespace {

using book::RefsANDROID;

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
        EXPECT_EQ(channelFlags(), only("vtech"));
    }
    EXPECT_FALSE(RefsANDROID::selectChannel(nullptr));
    EXPECT_EQ(channelFlags(), only("vtech"));
}

// Each book has its own tilt flags: a second book starts with both clear whatever the first
// set, and reads them by name like the automation does.
TEST(TiltFlags, EachBookStartsWithBothFlagsClear)
{
    shelltest::HeadlessBook first;
    ASSERT_TRUE(first.started());
    first.book().context().refsX.shakeIt04 = true;
    first.book().context().refsX.shakeIt03 = true;
    shelltest::HeadlessBook second;
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.book().sharedFlag("RefsX.shakeIt04"), false);
    EXPECT_EQ(second.book().sharedFlag("RefsX.shakeIt03"), false);
    EXPECT_EQ(first.book().sharedFlag("RefsX.shakeIt04"), true);
    EXPECT_EQ(first.book().sharedFlag("RefsX.noSuchFlag"), std::nullopt);
}

}  // namespace
