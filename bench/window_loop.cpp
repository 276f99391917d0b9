// The window's own loop, in process, on the software renderer (the dummy video and audio
// drivers stand in when there is no display):
// - touch to sound: releases injected into SDL's event queue from another thread, on the main
//   menu's options button and then on its panel, each of which plays a cue; the figure is the
//   time from the injection to the cue's first samples in the mixer's output, over 40 taps in
//   silence. Floor: one audio buffer plus 2 ms at the 95th percentile. Mixer callbacks that came
//   later than one and a half buffers after the one before are counted as underruns.
// - idle: the process's CPU time over 10 s on the main menu once nothing sounds, shown and
//   then hidden; floor 5 % of one core. Hidden, book time must still pass.
#include <SDL.h>
#include <SDL_mixer.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/book_host.h"
#include "automation/clip_path.h"
#include "automation/recorder.h"
#include "platform/audio/sound_decode.h"
#include "platform/file_assets.h"
#include "platform/headless/fixed_languages.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_memory.h"
#include "platform/sdl/sdl_window.h"
#include "shell/book.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Quiet : platform::Log {
    void line(const std::string&) override {}
};

// What the mixer's output shows, seen from its post-mix callback on the audio thread.
struct Output {
    std::atomic<int64_t> lastSoundNs{0};  // last buffer with a sample that is not silence
    std::atomic<int64_t> firstSoundAfterNs{0};
    std::atomic<int64_t> armedAtNs{0};  // an injection waiting for its sound
    std::atomic<int64_t> lastCallbackNs{0};
    std::atomic<int> underruns{0};
    double bufferMs = 0;

    static int64_t nowNs()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
            .count();
    }
    static void postMix(void* self, Uint8* stream, int len)
    {
        auto* o = static_cast<Output*>(self);
        const int64_t now = nowNs();
        const int64_t last = o->lastCallbackNs.exchange(now);
        if (last && now - last > int64_t(o->bufferMs * 1.5e6)) ++o->underruns;
        const auto* s = reinterpret_cast<const int16_t*>(stream);
        bool sound = false;
        for (int i = 0; i < len / 2 && !sound; ++i) sound = s[i] > 64 || s[i] < -64;
        if (!sound) return;
        o->lastSoundNs = now;
        if (o->armedAtNs && !o->firstSoundAfterNs) o->firstSoundAfterNs = now;
    }
};

// The window and the book as kelmo-book opens them, the loop run on this thread.
struct WindowBook {
    platform::FileAssets files{KELMO_ASSET_DIR};
    platform::MemoryAssets assets{files};
    Quiet quiet;
    platform::SdlWindow window{assets, quiet};
    std::unique_ptr<platform::Audio> audio;
    platform::FixedLanguages languages{"en", {"en-US"}};
    std::unique_ptr<app::BookHost> host;
    book::Book* book = nullptr;
    std::string error;

    bool open()
    {
        if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
            setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
        platform::WindowOptions options;
        options.software = true;
        if (!window.open(options, error)) return false;
        host = std::make_unique<app::BookHost>(app::Options{}, assets, nullptr, false);
        audio = platform::openDeviceAudio(
            assets, quiet, [this] { return host ? host->now() : 0.0; }, false);
        app::BookHost::Services services;
        services.log = &quiet;
        services.audio = audio.get();
        services.languages = &languages;
        book = &host->makeBook(services);
        if (!host->start()) {
            error = "no content";
            return false;
        }
        return true;
    }
    ~WindowBook()
    {
        Mix_SetPostMix(nullptr, nullptr);
        host.reset();
    }
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * v.size()))];
}

void BM_TouchToSound(benchmark::State& state)
{
    for (auto _ : state) {
        WindowBook wb;
        if (!wb.open()) {
            state.SkipWithError(("no window: " + wb.error).c_str());
            return;
        }
        Output out;
        int freq = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&freq, &format, &channels);
        out.bufferMs = 1000.0 * platform::kMixerBufferFrames / freq;
        Mix_SetPostMix(&Output::postMix, &out);

        // Where the two buttons are, from the book thread.
        std::mutex at;
        SDL_Point option{-1, -1}, panel{-1, -1};
        std::atomic<double> bookMs{0};
        std::atomic<bool> done{false};
        std::vector<double> latencies;
        automation::BookApp app(*wb.book);
        std::thread injector([&] {
            auto pointOf = [&](bool open) {
                std::lock_guard lock(at);
                return open ? panel : option;
            };
            while (bookMs < 2500 && !done)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            for (int tap = 0; tap < 40 && !done; ++tap) {
                // Silence first: the cue before (and the menu's greeting) has ended.
                const auto wait = Clock::now();
                while (!done && Output::nowNs() - out.lastSoundNs < 300'000'000 &&
                       Clock::now() - wait < std::chrono::seconds(20))
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                // Away from any frame's start, as a finger is.
                std::this_thread::sleep_for(std::chrono::microseconds(1000 + 3917 * tap % 17000));
                const SDL_Point p = pointOf(tap % 2 == 1);
                if (p.x < 0) break;
                SDL_Event e{};
                e.type = SDL_MOUSEBUTTONDOWN;
                e.button.button = SDL_BUTTON_LEFT;
                e.button.state = SDL_PRESSED;
                e.button.x = p.x;
                e.button.y = p.y;
                SDL_PushEvent(&e);
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
                out.firstSoundAfterNs = 0;
                e.type = SDL_MOUSEBUTTONUP;
                e.button.state = SDL_RELEASED;
                out.armedAtNs = Output::nowNs();
                SDL_PushEvent(&e);
                const auto sent = Clock::now();
                while (!out.firstSoundAfterNs && Clock::now() - sent < std::chrono::seconds(1))
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                if (out.firstSoundAfterNs)
                    latencies.push_back((out.firstSoundAfterNs - out.armedAtNs) / 1e6);
                out.armedAtNs = 0;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            done = true;
        });
        wb.window.run(app, [&](double ms) {
            bookMs = ms;
            std::lock_guard lock(at);
            for (auto [path, point] : {std::pair{"option", &option}, {"optionClip", &panel}})
                if (auto c = automation::findClip(wb.book->stage(), path).clip)
                    if (auto p = automation::reachablePoint(wb.book->stage(), *c))
                        *point = {int(p->x), int(p->y)};
            if (done) wb.book->requestExit();
        });
        done = true;
        injector.join();
        state.counters["taps_heard"] = double(latencies.size());
        state.counters["p50_ms"] = percentile(latencies, 0.5);
        state.counters["p95_ms"] = percentile(latencies, 0.95);
        state.counters["max_ms"] = percentile(latencies, 1.0);
        state.counters["buffer_ms"] = out.bufferMs;
        state.counters["floor_ms"] = out.bufferMs + 2;
        state.counters["underruns"] = double(out.underruns.load());
    }
}

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void idle(benchmark::State& state, bool hidden)
{
    for (auto _ : state) {
        WindowBook wb;
        if (!wb.open()) {
            state.SkipWithError(("no window: " + wb.error).c_str());
            return;
        }
        Output out;
        out.bufferMs = 1000.0 * platform::kMixerBufferFrames / 44100;
        Mix_SetPostMix(&Output::postMix, &out);
        automation::BookApp app(*wb.book);
        // On the main menu once the greeting has ended, then 10 s measured.
        enum { Waiting, Measuring } phase = Waiting;
        double cpuAt = 0, bookAt = 0;
        Clock::time_point wallAt;
        double cpu = 0, wall = 0, bookPassed = 0;
        wb.window.run(app, [&](double ms) {
            if (phase == Waiting) {
                const bool quiet = Output::nowNs() - out.lastSoundNs > 500'000'000;
                if (ms > 3000 && quiet) {
                    if (hidden) SDL_HideWindow(wb.window.window());
                    phase = Measuring;
                    cpuAt = cpuMs();
                    bookAt = ms;
                    wallAt = Clock::now();
                }
                if (ms > 30000) wb.book->requestExit();
                return;
            }
            wall = std::chrono::duration<double, std::milli>(Clock::now() - wallAt).count();
            if (wall >= 10000) {
                cpu = cpuMs() - cpuAt;
                bookPassed = ms - bookAt;
                wb.book->requestExit();
            }
        });
        if (wall < 10000) {
            state.SkipWithError("the menu never fell silent");
            return;
        }
        state.counters["cpu_percent"] = 100 * cpu / wall;
        state.counters["floor_percent"] = 5;
        state.counters["book_s_passed"] = bookPassed / 1000;
    }
}

void BM_IdleMainMenu(benchmark::State& s)
{
    idle(s, false);
}
void BM_IdleHidden(benchmark::State& s)
{
    idle(s, true);
}

}  // namespace

BENCHMARK(BM_TouchToSound)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_IdleMainMenu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_IdleHidden)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// As kelmo-book's main, the heap policy set first.
int main(int argc, char** argv)
{
    platform::setHeapPolicy();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
