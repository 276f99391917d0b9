#pragma once

namespace rt {
class Stage;
}

namespace book {

// Binds the behaviour classes of the main menu, the options panel and the parental gate to their
// symbol names.
void registerMenus(rt::Stage& stage);

}  // namespace book
