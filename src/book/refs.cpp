/*
 * Turns the channel name given at compile time into seven flags, of which exactly one is true at
 * launch. An unknown name stops the build, and selectChannel can later move the choice to another
 * channel.
 */
#include "book/refs.h"

#include <cstring>
#include <string_view>

namespace book {

namespace {

#ifndef KELMO_CHANNEL_NAME
#define KELMO_CHANNEL_NAME "kurio"
#endif

struct ChannelFlag {
    const char* name;
    bool* flag;
};

constexpr bool builtFor(const char* name)
{
    return std::string_view(KELMO_CHANNEL_NAME) == name;
}

static_assert(builtFor("android") || builtFor("amazon") || builtFor("samsung") ||
                  builtFor("tstore") || builtFor("meep") || builtFor("kurio") || builtFor("vtech"),
              "KELMO_CHANNEL must name one of the seven distribution channels");

}  // namespace

// The initialisers are compile-time constants, so the flags already hold their values when other
// static objects are constructed.
bool RefsANDROID::isANDROID = builtFor("android");
bool RefsANDROID::isAMAZON = builtFor("amazon");
bool RefsANDROID::isSAMSUNG = builtFor("samsung");
bool RefsANDROID::isTSTORE = builtFor("tstore");
bool RefsANDROID::isMEEP = builtFor("meep");
bool RefsANDROID::isKURIO = builtFor("kurio");
bool RefsANDROID::isVTECH = builtFor("vtech");

bool RefsANDROID::selectChannel(const char* name)
{
    const ChannelFlag flags[] = {
        {"android", &isANDROID}, {"amazon", &isAMAZON}, {"samsung", &isSAMSUNG},
        {"tstore", &isTSTORE},   {"meep", &isMEEP},     {"kurio", &isKURIO},
        {"vtech", &isVTECH},
    };
    bool known = false;
    for (const auto& f : flags) known = known || (name && std::strcmp(name, f.name) == 0);
    // The name is checked before the first write, so a refused call changes no flag. A null name
    // also ends here and never reaches the strcmp below.
    if (!known) return false;
    for (const auto& f : flags) *f.flag = std::strcmp(name, f.name) == 0;
    return true;
}

}  // namespace book
