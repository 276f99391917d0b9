#include "menus/main_menu.h"
#include "menus/option_panel.h"
#include "shell/book.h"

namespace book {

void registerMenus(rt::Stage& stage)
{
    stage.bind<mainMenuClip_16>("mainMenuClip_16");
    stage.bind<optionClip_61>("optionClip_61");
}

}  // namespace book
