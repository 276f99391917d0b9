#pragma once

#include <string>

#include "book/recordings.h"
#include "book/scene.h"
#include "platform/audio/pcm_wav.h"

namespace book {

// The grown-ups' recording studio, shown over the whole stage once the parental gate is passed:
// the pages as small pictures, the chosen page's picture with one of its text frames in the
// book's language, and the buttons that record, play, redo and delete that frame's reading.
class studio : public Scene {
public:
    void setup() override;

    // The page and text frame the studio shows ("2 1 1" in the trace's words).
    TextFrame current() const;

private:
    void showThumbnails();
    void choosePage(int story, int page);
    void showText(int frame);
    void toggleRecord();
    void startRecording();
    void stopRecording();
    void onRecordingTick();
    void listen();
    void again();
    void deleteOne();
    void toggleReadToMe();
    void askDeleteAll();
    void confirmDeleteAll();
    void leave();
    // What the studio tells the grown-up: a frame of its message set, and a line of the log.
    enum class Message {
        Start = 1,
        TooShort,
        NotSaved,
        NoMicrophone,
        ConfirmDeleteAll,
        Damaged,
        AllDeleted
    };
    void say(Message message, const std::string& logLine);
    void showButtons();

    Recordings& recordings() const { return ctx().recordings(); }

    int m_story = 1, m_page = 1, m_frame = 1, m_frames = 1;
    std::string m_texts;  // the page's text set ("textePage01")
    bool m_recording = false;
    platform::PcmSound m_take;
    int m_recordingTicks = 0;
};

}  // namespace book
