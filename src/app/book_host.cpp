/*
 * Builds the book on a device; with a trace, the stage's miss handler keeps that bare pointer, so
 * the trace must outlive the book.
 */
#include "app/book_host.h"

#include "shell/book.h"

namespace app {

std::unique_ptr<book::Book> makeBook(platform::Device& device, automation::TraceRecorder* trace)
{
    auto book = std::make_unique<book::Book>(device);
    if (trace)
        book->stage().setMissHandler([trace](const rt::Stage::Miss& miss) {
            trace->event("missing " + miss.symbol + " " + miss.name);
        });
    return book;
}

}  // namespace app
