#include "bonus/bonus.h"

namespace book {

// The colouring book's frame shows a plain picture for now: no behaviour to bind yet.
void registerBonus(rt::Stage&) {}

}  // namespace book
