#include "platform/render/frame_budget.h"

#include <algorithm>
#include <chrono>

namespace platform {

namespace {

// Prefetched rasters made into textures per frame: at most this many screenfuls, and only in
// what is left of this many milliseconds (at 1024x768, in proportion at larger sizes up to the
// cap, within the 20 ms tick) once the frame is drawn. Making a texture costs a fresh allocation
// and a copy.
constexpr double kScreensPerFrame = 0.5;
constexpr double kBudgetMs = 7;
constexpr double kBudgetCapMs = 14;
// Nor more than this many times what a frame drawing the whole output costs here (though never
// less than kBudgetMs, and that until such a frame has been drawn): where a screen's frame is
// quick, a frame that makes textures is not the one that runs long.
constexpr double kOverWholeDraw = 1.5;
// The frames drawing the whole output whose median is what such a frame costs here.
constexpr size_t kWholeDrawsKept = 15;
// A frame that took long leaves looking ahead to the next, for at most this many frames.
constexpr int kMostPutOff = 3;

}  // namespace

Clock steadyClock()
{
    return [] {
        return std::chrono::duration<double, std::milli>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
}

void FrameBudget::resize(int outW, int outH)
{
    m_outW = outW;
    m_outH = outH;
    m_whole.clear();
    m_wholeSeen = 0;
}

void FrameBudget::drewWhole(double ms)
{
    if (m_whole.size() < kWholeDrawsKept)
        m_whole.push_back(ms);
    else
        m_whole[m_wholeSeen % kWholeDrawsKept] = ms;
    ++m_wholeSeen;
}

double FrameBudget::uploadMs() const
{
    const double budgetMs = std::min(kBudgetCapMs, kBudgetMs * m_outW * m_outH / (1024.0 * 768.0));
    // Until a frame has drawn the whole output, how long one takes here is not known.
    if (m_whole.empty()) return std::min(budgetMs, kBudgetMs);
    std::vector<double> sorted = m_whole;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    return std::min(budgetMs, std::max(kBudgetMs, kOverWholeDraw * sorted[sorted.size() / 2]));
}

bool FrameBudget::uploadPixels(double spentMs, size_t& pixels) const
{
    const double leftMs = uploadMs() - spentMs;
    if (leftMs <= 0) return false;
    // In doubles: on a clock that stands still, textures cost nothing and the rate grows past
    // what a size_t holds.
    pixels = size_t(std::min(kScreensPerFrame * m_outW * m_outH, leftMs * 1e6 / m_nsPerPixel));
    return true;
}

void FrameBudget::uploaded(double pixels, double ns)
{
    if (pixels >= 4096) m_nsPerPixel = 0.8 * m_nsPerPixel + 0.2 * ns / pixels;
}

bool FrameBudget::looksAhead(double ms)
{
    if (ms < m_lookAheadWithinMs || m_putOff >= kMostPutOff) {
        m_putOff = 0;
        return true;
    }
    ++m_putOff;
    return false;
}

}  // namespace platform
