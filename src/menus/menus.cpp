/*
 * Binds four scene classes on the given stage, each under a symbol name spelled exactly like its
 * class.
 */
#include "menus/menus.h"

#include "menus/main_menu.h"
#include "menus/option_panel.h"
#include "menus/promotion.h"
#include "menus/studio.h"
#include "runtime/stage.h"

namespace book {

void registerMenus(rt::Stage& stage)
{
    stage.bind<mainMenuClip_16>("mainMenuClip_16");
    stage.bind<optionClip_61>("optionClip_61");
    stage.bind<parentalControl>("parentalControl");
    stage.bind<studio>("studio");
}

}  // namespace book
