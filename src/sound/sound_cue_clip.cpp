/*
 * Gives small clips their sounds from a table instead of a class for each. A definition names a
 * symbol, the frames that start cues and the frames that stop the clip; registerSoundClips binds
 * each symbol to a factory, and frameScript then reads the definition on every frame entered.
 */
#include "sound/sound_cue_clip.h"

#include <algorithm>

#include "runtime/stage.h"
#include "sound/sound_catalogue.h"

namespace book {

void SoundCueClip::frameScript(int frame)
{
    const auto& stops = m_def->stops;
    // Frame 1 stops whether listed or not, so a clip rests there until something starts it.
    // ballonPage02_108, once started, sounds its cue at 17 and stops at 40.
    if (frame == 1 || std::find(stops.begin(), stops.end(), frame) != stops.end()) stop();
    // Each play opens a new channel, so a cue listed on several frames, like ballonChute, can
    // overlap itself.
    for (const auto& cue : m_def->cues)
        if (cue.frame == frame) sound().play(cue.cue);
}

const std::vector<SoundCueClipDef>& soundCueClips()
{
    static const std::vector<SoundCueClipDef> family{
        {"ACTballon01Page01_85", {{2, Cue::ballon}}, {}},
        {"ballonPage02_108", {{17, Cue::ballonBouge}}, {40}},
        {"ballonPage03_119",
         {{2, Cue::feuillage},
          {31, Cue::ballonChute},
          {54, Cue::ballonChute},
          {74, Cue::ballonChute},
          {78, Cue::feuillageChute},
          {88, Cue::ballonChute},
          {98, Cue::ballonChute}},
         {131}},
        {"renardPage03_220", {{15, Cue::renardRire}}, {43, 85}},
        {"ACTkelmo01Page04_237", {{2, Cue::kelmoRire}}, {}},
        {"carotteTerre01_266", {{2, Cue::carottePop}}, {}},
        {"ACTcochon01Page03_335", {{2, Cue::cochonMecontent}}, {}},
        {"legumePage02_407", {{51, Cue::tremper}}, {61}},
        {"touille_434", {{2, Cue::touiller}}, {}},
        {"ACTbol01Page02_506", {{2, Cue::tremper}}, {}},
        {"cochonPage03_525", {{2, Cue::cochonRire}}, {29}},
        {"lapinPage03_526", {{2, Cue::lapinRire}}, {29}},
        {"kelmoPage04_546", {{2, Cue::kelmoRote}}, {24}},
        {"cochonPage04_548", {{2, Cue::cochonRote}}, {26}},
        {"lapinPage04_549", {{35, Cue::lapinPete}}, {57}},
        {"SONreset_612", {{2, Cue::resetBonus}}, {}},
        {"SONtremper_613", {{2, Cue::tremperBonus}}, {}},
        {"SONpeindre_614", {{2, Cue::peindre}}, {}},
        {"SONgo05_615", {{2, Cue::bouton02Bonus}}, {}},
        {"SONgo01_616", {{2, Cue::bouton01Bonus}}, {}},
        {"SONgo03_617", {{2, Cue::bouton03Bonus}}, {}},
        // The colouring book's other three go buttons, sounding the go cues in the same round.
        {"SONgo02_618", {{2, Cue::bouton02Bonus}}, {}},
        {"SONgo04_619", {{2, Cue::bouton01Bonus}}, {}},
        {"SONgo06_620", {{2, Cue::bouton03Bonus}}, {}},
    };
    return family;
}

void registerSoundClips(rt::Stage& stage)
{
    // The factories keep references to these definitions, which stay valid because the list is
    // static and constant.
    for (const auto& def : soundCueClips())
        stage.bind(def.symbol, [&def] { return std::make_shared<SoundCueClip>(def); });
}

}  // namespace book
