#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "book/hint.h"
#include "book/scene.h"

namespace book {

// The colouring book: six pictures, one per frame, each cut into colour zones and given six
// paint pots. A pot chosen makes every zone of its picture paint with the pot's tint; a reset
// gives every zone the picture's blank tint back; the go buttons move between the pictures and
// the home button leads back to the main menu.
class bonusClip_567 : public Scene {
public:
    // Each picture's set-up, run every time the scene shows its frame.
    void frameScript(int frame) override;

    // The zone lists: the zones' instance names in zone order, rebuilt at each set-up.
    std::vector<std::string> aMyPartsPage01, aMyPartsPage02, aMyPartsPage03, aMyPartsPage04,
        aMyPartsPage05, aMyPartsPage06;
    // The system language read when pictures 2 to 6 are shown (picture 1: langueCourante).
    std::string langueCourante02, langueCourante03, langueCourante04, langueCourante05,
        langueCourante06;

private:
    struct Picture;
    struct GoButton;
    static const std::array<Picture, 6>& pictures();
    static const std::array<GoButton, 6>& goButtons();

    void pictureSetup(const Picture& p);
    void onTouchTapiconeHome();
    void choosePot(const Picture& p, int pot);
    void paint(const Picture& p, int pot, rt::Clip& zone);
    void reset(const Picture& p);
    void go(const GoButton& g);
    std::optional<HintShow> hintFor(const Picture& p);

    // Until a zone of the picture shown is painted, the hand taps a pot, then a zone.
    Hint m_hint;
};

}  // namespace book
