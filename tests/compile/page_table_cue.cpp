// A page table as a story writes it, with the cue given on the command line: compiled by the
// compile checks, it must build for a cue of the catalogue and fail for any other name.

#include <array>

#include "stories/framework/page.h"

namespace {

constexpr std::array<stories::SoundHotspot, 1> kHotspots{{{"ACTarbre", stories::Cue::KELMO_CUE}}};
constexpr stories::CueArea kArea{"ACTrenard", stories::Cue::KELMO_CUE};

}  // namespace

int main()
{
    return kHotspots.size() == 1 && kArea.area.size() > 0 ? 0 : 1;
}
