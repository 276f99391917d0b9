#pragma once

namespace platform {

// Sets the C library's heap policy for a book that draws: called once, first thing in main.
// Where there is no such policy to set (the web build, another C library) it does nothing.
void setHeapPolicy();

}  // namespace platform
