/*
 * Gives code without a Book at hand the device, stage and exit callback last passed to set(),
 * which does not take ownership of the first two. Before that, device() and stage() assert, while
 * the other queries fall back to defaults.
 */
#include "shell/env.h"

#include <cassert>
#include <cmath>

#include "platform/device.h"
#include "runtime/stage.h"

namespace book {

namespace {
platform::Device* g_device = nullptr;
rt::Stage* g_stage = nullptr;
std::function<void()> g_exit;
}  // namespace

platform::Device& Env::device()
{
    assert(g_device);
    return *g_device;
}

rt::Stage& Env::stage()
{
    assert(g_stage);
    return *g_stage;
}

void Env::log(const std::string& text)
{
    if (g_device && g_device->log) g_device->log->line(text);
}

std::string Env::systemLanguage()
{
    if (g_device && g_device->languages) return g_device->languages->systemLanguage();
    return "en";
}

std::vector<std::string> Env::preferredLanguages()
{
    if (g_device && g_device->languages) return g_device->languages->preferredLanguages();
    return {};
}

bool Env::ready()
{
    return g_device && g_stage;
}

void Env::exitApplication()
{
    if (g_exit) g_exit();
}

double delayToNextTick(double nowMs)
{
    const double tick = rt::Stage::kTickMs;
    // With 20 ms ticks, 50 gives 10, and exactly 40 gives a full 20, not 0. The small term counts
    // a time a rounding error short of a tick as on it.
    return (std::floor(nowMs / tick + 1e-9) + 1) * tick - nowMs;
}

void Env::set(platform::Device* device, rt::Stage* stage, std::function<void()> exit)
{
    g_device = device;
    g_stage = stage;
    g_exit = std::move(exit);
}

}  // namespace book
