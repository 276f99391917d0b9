#include "book/refs.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "shell_fixture.h"

namespace {

using book::RefsANDROID;

const char* const kChannels[] = {"android", "amazon", "samsung", "tstore",
                                 "meep",    "kurio",  "vtech"};

std::array<bool, 7> channelFlags(const RefsANDROID& r)
{
    return {r.isANDROID, r.isAMAZON, r.isSAMSUNG, r.isTSTORE, r.isMEEP, r.isKURIO, r.isVTECH};
}

// The flags of exactly one channel.
std::array<bool, 7> only(const std::string& channel)
{
    std::array<bool, 7> flags{};
    for (size_t k = 0; k < flags.size(); ++k) flags[k] = channel == kChannels[k];
    return flags;
}

// The flags as a book reads them by name, as the automation does.
std::array<bool, 7> bookFlags(const book::Book& b)
{
    std::array<bool, 7> flags{};
    const char* const names[] = {"isANDROID", "isAMAZON", "isSAMSUNG", "isTSTORE",
                                 "isMEEP",    "isKURIO",  "isVTECH"};
    for (size_t k = 0; k < flags.size(); ++k)
        flags[k] = b.sharedFlag(std::string("RefsANDROID.") + names[k]).value_or(false);
    return flags;
}

TEST(ChannelFlags, TheBuildSetsItsOwnChannelAndNoOther)
{
    EXPECT_EQ(channelFlags(RefsANDROID{}), only(KELMO_CHANNEL_NAME));
    EXPECT_EQ(RefsANDROID::forChannel(""), RefsANDROID{});
}

TEST(ChannelFlags, ANamedChannelSetsExactlyItsFlagAndAnUnknownNameIsNone)
{
    for (const char* channel : kChannels) {
        SCOPED_TRACE(channel);
        const auto flags = RefsANDROID::forChannel(channel);
        ASSERT_TRUE(flags);
        EXPECT_EQ(channelFlags(*flags), only(channel));
    }
    for (const char* bad : {"Android", "kurio ", "web", "isVTECH"}) {
        SCOPED_TRACE(std::string("'") + bad + "'");
        EXPECT_FALSE(RefsANDROID::forChannel(bad));
    }
}

// Each book is of the channel its host named, beside a book of the build's in the same
// process; a name the host does not know leaves the build's, with a line saying so.
TEST(ChannelFlags, EachBookHoldsTheChannelItsHostNamed)
{
    struct Case {
        const char* channel;
        const char* flags;  // the channel whose flag alone is set
    };
    const Case cases[] = {{"vtech", "vtech"}, {"android", "android"}, {"", KELMO_CHANNEL_NAME}};
    app::Options build;
    build.headless = true;
    app::HeadlessSession first(build, KELMO_ASSET_DIR);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.channel + "'");
        app::Options options = build;
        options.channel = c.channel;
        app::HeadlessSession session(options, KELMO_ASSET_DIR);
        EXPECT_EQ(bookFlags(session.book()), only(c.flags));
        EXPECT_EQ(bookFlags(first.book()), only(KELMO_CHANNEL_NAME));
    }

    app::Options unknown = build;
    unknown.channel = "nintendo";
    app::HeadlessSession session(unknown, KELMO_ASSET_DIR);
    EXPECT_EQ(bookFlags(session.book()), only(KELMO_CHANNEL_NAME));
    bool said = false;
    for (const auto& e : session.trace().entries())
        said = said || e.text == "log channel: no channel 'nintendo', the book is the build's";
    EXPECT_TRUE(said);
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
