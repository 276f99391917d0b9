#pragma once

namespace rt {
class Stage;
}

namespace book {

// Binds the behaviour classes of the colouring book to their symbol names.
void registerBonus(rt::Stage& stage);

}  // namespace book
