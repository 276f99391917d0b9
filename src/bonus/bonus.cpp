/*
 * Binds the symbol name bonusClip_567 to the class that drives it.
 */
#include "bonus/bonus.h"

#include "bonus/colouring_book.h"
#include "runtime/stage.h"

namespace book {

void registerBonus(rt::Stage& stage)
{
    stage.bind<bonusClip_567>("bonusClip_567");
}

}  // namespace book
