#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "platform/app.h"

namespace book {
class Book;
}

namespace automation {

// The book as the window loop drives it.
class BookApp : public platform::App {
public:
    explicit BookApp(book::Book& book) : m_book(book) {}
    rt::Stage& stage() override;
    void runUntil(double bookMs) override;
    void back() override;
    void deactivate() override;
    void activate() override;
    void accelerometer(double x, double y, double z) override;
    // Also true once `stop` says so (a trace that can no longer be written).
    bool exitRequested() const override;
    double quietUntil() const override;
    void setStopWhen(std::function<bool()> stop) { m_stopWhen = std::move(stop); }

protected:
    book::Book& m_book;
    std::function<bool()> m_stopWhen;
};

// The book as the window drives it while recording: every input goes to the book and into a
// script that replays it. What the book is given is exactly what the script says: book time in
// whole milliseconds, and a release always where the touch point last was (a release elsewhere
// is preceded by a move there), so that a replay sees the same events at the same times.
class RecordingBook : public BookApp {
public:
    RecordingBook(book::Book& book, std::ostream& script);

    void runUntil(double bookMs) override;
    void touchDown(int id, double x, double y) override;
    void touchMove(int id, double x, double y) override;
    void touchUp(int id, double x, double y) override;
    void accelerometer(double x, double y, double z) override;
    void back() override;
    void deactivate() override;
    void activate() override;
    // Writes the time that passed after the last input, so that a replay ends where we did.
    void finish();

private:
    void line(const std::string& text);

    std::ostream& m_out;
    double m_written = 0;  // book time the script has reached
};

// Shortest text that reads back as the same double.
std::string exactNumber(double v);

}  // namespace automation
