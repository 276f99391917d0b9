#pragma once

namespace rt {
class Stage;
}

namespace book {

// Binds the behaviour classes of the main menu and the options panel to their symbol names.
void registerMenus(rt::Stage& stage);

}  // namespace book
