#include "sound/sound_cue_clip.h"

#include <algorithm>

#include "runtime/stage.h"
#include "shell/book.h"
#include "sound/sound_catalogue.h"

namespace book {

void SoundCueClip::frameScript(int frame)
{
    const auto& stops = m_def->stops;
    if (frame == 1 || std::find(stops.begin(), stops.end(), frame) != stops.end()) stop();
    for (const auto& cue : m_def->cues)
        if (cue.frame == frame) cue.play();
}

const std::vector<SoundCueClipDef>& soundCueClips()
{
    using V = soundKelmoV03;
    static const std::vector<SoundCueClipDef> family{
        {"ACTballon01Page01_85", {{2, &V::playballon}}, {}},
        {"ballonPage02_108", {{17, &V::playballonBouge}}, {40}},
        {"ballonPage03_119",
         {{2, &V::playfeuillage},
          {31, &V::playballonChute},
          {54, &V::playballonChute},
          {74, &V::playballonChute},
          {78, &V::playfeuillageChute},
          {88, &V::playballonChute},
          {98, &V::playballonChute}},
         {131}},
        {"renardPage03_220", {{15, &V::playrenardRire}}, {43, 85}},
        {"ACTkelmo01Page04_237", {{2, &V::playkelmoRire}}, {}},
        {"carotteTerre01_266", {{2, &V::playcarottePop}}, {}},
        {"ACTcochon01Page03_335", {{2, &V::playcochonMecontent}}, {}},
        {"legumePage02_407", {{51, &V::playtremper}}, {61}},
        {"touille_434", {{2, &V::playtouiller}}, {}},
        {"ACTbol01Page02_506", {{2, &V::playtremper}}, {}},
        {"cochonPage03_525", {{2, &V::playcochonRire}}, {29}},
        {"lapinPage03_526", {{2, &V::playlapinRire}}, {29}},
        {"kelmoPage04_546", {{2, &V::playkelmoRote}}, {24}},
        {"cochonPage04_548", {{2, &V::playcochonRote}}, {26}},
        {"lapinPage04_549", {{35, &V::playlapinPete}}, {57}},
        {"SONreset_612", {{2, &V::playresetBonus}}, {}},
        {"SONtremper_613", {{2, &V::playtremperBonus}}, {}},
        {"SONpeindre_614", {{2, &V::playpeindre}}, {}},
        {"SONgo05_615", {{2, &V::playbouton02Bonus}}, {}},
        {"SONgo01_616", {{2, &V::playbouton01Bonus}}, {}},
        {"SONgo03_617", {{2, &V::playbouton03Bonus}}, {}},
        // The colouring book's other three go buttons, sounding the go cues in the same round.
        {"SONgo02_618", {{2, &V::playbouton02Bonus}}, {}},
        {"SONgo04_619", {{2, &V::playbouton01Bonus}}, {}},
        {"SONgo06_620", {{2, &V::playbouton03Bonus}}, {}},
    };
    return family;
}

void registerSoundClips(rt::Stage& stage)
{
    for (const auto& def : soundCueClips())
        stage.bind(def.symbol, [&def] { return std::make_shared<SoundCueClip>(def); });
}

}  // namespace book
