/*
 * Selects the quit dialog's language and answers a tap on ACTnon with an animation and a cue.
 */
#include "shell/quit_dialog.h"

#include "sound/sound_catalogue.h"

namespace book {

void quit_1::setup()
{
    stop();
    useTouchPointMode();
    showLanguage("texte");
    on("ACTnon", rt::EventType::TouchTap, "onTouchTapACTnon",
       [this](const rt::Event&) { onTouchTapACTnon(); });
}

void quit_1::onTouchTapACTnon()
{
    startFrom2("non");
    sound().soundKelmo.playonglets();
}

}  // namespace book
