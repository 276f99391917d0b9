#pragma once

#include <memory>

#include "automation/trace.h"
#include "platform/device.h"

namespace book {
class Book;
}

namespace app {

// The one place where a device becomes the book, for the window and the headless runner alike.
// The host fills the device with its services first and keeps them, and the device, alive for
// as long as the book. Given a trace, the stage writes to it each child the content lacks
// ("missing page01_169 ACTbalai"). The book is not started yet.
std::unique_ptr<book::Book> makeBook(platform::Device& device, automation::TraceRecorder* trace);

}  // namespace app
