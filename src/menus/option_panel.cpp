/*
 * Holds the panel still and shows its texts in the system language.
 */
#include "menus/option_panel.h"

namespace book {

void optionClip_61::setup()
{
    stop();
    showLanguage("texte");
}

}  // namespace book
