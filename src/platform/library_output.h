#pragma once

#include <mutex>
#include <string>

namespace platform {

// What a library the book calls writes to standard error while one call runs (a decoder's
// complaints about a broken file, a hundred lines for one MP3; the sound system's about a missing
// card), taken aside so that the book says the fault once, in its own log line. Standard error
// is the process's: while one is taken no other thread's library writes there, and the book's
// own lines on standard error wait for it (they take standardErrorLock()).
class LibraryOutput {
public:
    LibraryOutput();
    ~LibraryOutput();
    LibraryOutput(const LibraryOutput&) = delete;
    LibraryOutput& operator=(const LibraryOutput&) = delete;

    // Gives standard error back. What was written, in short: its first line, and how many lines
    // more there were; empty when the library said nothing.
    std::string finish();

private:
    std::unique_lock<std::recursive_mutex> m_lock;
    // A page has no standard error of its own to take aside.
    [[maybe_unused]] int m_saved = -1;    // standard error as it was
    [[maybe_unused]] int m_capture = -1;  // where it goes meanwhile
};

std::recursive_mutex& standardErrorLock();

// Makes std::cerr take standardErrorLock() for each write, so that the book's own messages wait
// for a library's output taken aside instead of landing in it. Called once, at the start.
void guardStandardError();

}  // namespace platform
