#include "menus/option_panel.h"

#include "shell/env.h"
#include "shell/language.h"

namespace book {

void optionClip_61::setup()
{
    stop();
    langueCourante = Env::systemLanguage();
    selectLanguageVariant(*this, "texte", langueCourante);
}

}  // namespace book
