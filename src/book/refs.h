#pragma once

#include <optional>
#include <string_view>

namespace book {

// Tilt flags shared by the root timeline's paging and the two tilt pages, one set per book (its
// context holds them), false at launch.
struct RefsX {
    bool shakeIt04 = false;  // story 1 page 3: false while its shake may be taken
    bool shakeIt03 = false;  // story 4 page 2: false while its tilt may be taken
};

// Distribution channel of a book, one flag per channel and exactly one set; its context holds
// them. A book is the build's channel (CMake option KELMO_CHANNEL) unless its host names another
// (the command line's --channel) before it starts.
struct RefsANDROID {
    bool isANDROID = false;
    bool isAMAZON = false;
    bool isSAMSUNG = false;
    bool isTSTORE = false;
    bool isMEEP = false;
    bool isKURIO = false;
    bool isVTECH = false;

    // The build's channel.
    RefsANDROID();
    // The flags of the named channel alone ("android", "amazon", "vtech", "kurio", "samsung",
    // "tstore", "meep"), the build's for an empty name; nothing for an unknown name.
    static std::optional<RefsANDROID> forChannel(std::string_view name);

    bool operator==(const RefsANDROID&) const = default;
};

}  // namespace book
