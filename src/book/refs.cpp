/*
 * Turns a channel name into flags through one name-to-member table, shared by the compile-time
 * check, the default constructor and the lookup by name.
 */
#include "book/refs.h"

namespace book {

namespace {

#ifndef KELMO_CHANNEL_NAME
#define KELMO_CHANNEL_NAME "kurio"
#endif

struct ChannelFlag {
    std::string_view name;
    bool RefsANDROID::*flag;
};

constexpr ChannelFlag kChannels[] = {
    {"android", &RefsANDROID::isANDROID}, {"amazon", &RefsANDROID::isAMAZON},
    {"samsung", &RefsANDROID::isSAMSUNG}, {"tstore", &RefsANDROID::isTSTORE},
    {"meep", &RefsANDROID::isMEEP},       {"kurio", &RefsANDROID::isKURIO},
    {"vtech", &RefsANDROID::isVTECH},
};

constexpr bool isChannel(std::string_view name)
{
    for (const ChannelFlag& c : kChannels)
        if (c.name == name) return true;
    return false;
}

// Guarantees that the constructor's loop finds a match and sets a flag.
static_assert(isChannel(KELMO_CHANNEL_NAME),
              "KELMO_CHANNEL must name one of the seven distribution channels");

}  // namespace

RefsANDROID::RefsANDROID()
{
    for (const ChannelFlag& c : kChannels) this->*c.flag = c.name == KELMO_CHANNEL_NAME;
}

std::optional<RefsANDROID> RefsANDROID::forChannel(std::string_view name)
{
    if (name.empty()) return RefsANDROID();
    // Past this point an unknown name would leave every flag false.
    if (!isChannel(name)) return std::nullopt;
    RefsANDROID flags;
    // Also clears the flag the constructor set: for "vtech" in a "kurio" build, isKURIO turns
    // false and isVTECH true.
    for (const ChannelFlag& c : kChannels) flags.*c.flag = c.name == name;
    return flags;
}

}  // namespace book
