#pragma once

namespace book {

// Tilt flags shared by the root timeline's paging and the two tilt pages, one set per book (its
// context holds them), false at launch.
struct RefsX {
    bool shakeIt04 = false;  // story 1 page 3: false while its shake may be taken
    bool shakeIt03 = false;  // story 4 page 2: false while its tilt may be taken
};

// Distribution channel of the build. Constants of the build (CMake option KELMO_CHANNEL); the
// headless runner's --channel may override them for tests, before the book starts.
struct RefsANDROID {
    static bool isANDROID;
    static bool isAMAZON;
    static bool isSAMSUNG;
    static bool isTSTORE;
    static bool isMEEP;
    static bool isKURIO;
    static bool isVTECH;
    // Sets exactly the named channel's flag ("android", "amazon", "vtech", "kurio", "samsung",
    // "tstore", "meep"); false for an unknown name, leaving the flags as they were.
    static bool selectChannel(const char* name);
};

}  // namespace book
