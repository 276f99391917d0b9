// Tick cost of a page-sized scene, fresh and after many page visits: the two must match, since
// a discarded page leaves nothing behind that a tick still walks.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "runtime/stage.h"

namespace {

// Builds a small book in code, visits its page a given number of times, then times bare stage
// ticks with the page showing. buildLibrary defines the symbols and binds BenchPage to the page,
// whose setup adds the listeners and the timer a visit could leave behind. tickPage moves between
// frames 1 and 2 to drop and show the page, and reports counts that should agree between the runs
// with and without earlier visits.
constexpr int kGroups = 9;
constexpr int kPartsPerGroup = 21;  // with the page, its zone and the groups: 200 clips
constexpr int kZoneTests = 50;

// A page that runs a target-zone test per part on every tick and starts a completion timer.
class BenchPage : public rt::Clip {
public:
    std::shared_ptr<rt::Timer> timer;
    int hits = 0;

    void setup() override
    {
        stop();
        rt::Clip& zone = at("zone");
        int tests = 0;
        for (const rt::ClipPtr& group : children())
            for (const rt::ClipPtr& part : group->children()) {
                // Leaves only the inner loop; later groups then stop at their first part, as tests
                // stays at 50. With 21 parts a group, that covers two whole groups and 8 parts of
                // a third.
                if (tests == kZoneTests) break;
                // The number makes each listener's name distinct. The closure holds plain pointers
                // to the part, the zone and the page, so it must not run once they are gone.
                addEventListener(
                    rt::EventType::EnterFrame, "enterFrameCollision" + std::to_string(tests++),
                    [this, p = part.get(), &zone](const rt::Event&) {
                        if (p->hitTestObject(zone)) ++hits;
                    },
                    weakSelf());
            }
        at("zone").addEventListener(
            rt::EventType::TouchBegin, "onTouchTapACTzone", [this](const rt::Event&) { ++hits; },
            weakSelf());
        timer = std::make_shared<rt::Timer>(home()->scheduler(), 700);
        timer->addListener("timerStarWinComplete", [this] { ++hits; });
        timer->start(shared_from_this());
    }
};

void buildLibrary(rt::Stage& stage)
{
    rt::SymbolDef part;
    part.name = "part";
    part.frameCount = 12;
    part.hit.fillRect(0, 0, 20, 20, 0, 0);
    stage.library().add(part);

    rt::SymbolDef group;
    group.name = "group";
    group.frameCount = 24;
    for (int i = 0; i < kPartsPerGroup; ++i) {
        rt::Placement p;
        p.name = "part" + std::to_string(i);
        p.symbol = "part";
        p.firstFrame = 1;
        p.lastFrame = 24;
        rt::Keyframe a, b;
        a.frame = 1;
        // Part 3 goes from (90, 0) to (105, 40) over the 24 frames. The last part ends at x 635 at
        // most, short of the zone at 800, so the tests are expected to miss.
        a.x = i * 30;
        a.tween = true;
        b.frame = 24;
        b.x = i * 30 + 15;
        b.y = 40;
        p.keyframes = {a, b};
        group.children.push_back(p);
    }
    stage.library().add(group);

    rt::SymbolDef zone;
    zone.name = "zone";
    zone.hit.fillRect(0, 0, 150, 150, 0, 0);
    stage.library().add(zone);

    rt::SymbolDef page;
    page.name = "page";
    page.hit.fillRect(0, 0, 1024, 768, 0, 0);
    for (int g = 0; g < kGroups; ++g) {
        rt::Placement p;
        p.name = "group" + std::to_string(g);
        p.symbol = "group";
        rt::Keyframe k;
        k.y = g * 80;
        p.keyframes = {k};
        page.children.push_back(p);
    }
    rt::Placement z;
    z.name = "zone";
    z.symbol = "zone";
    rt::Keyframe zk;
    zk.x = 800;
    zk.y = 500;
    z.keyframes = {zk};
    page.children.push_back(z);
    stage.library().add(page);

    // The page shows on frame 2 of the book; frame 1 is between visits.
    rt::SymbolDef book;
    book.name = "book";
    book.frameCount = 2;
    book.stops = {1, 2};
    rt::Placement pg;
    pg.name = "page";
    pg.symbol = "page";
    // On frame 2 only, so that going back to frame 1 takes the page away and each visit sets up
    // another.
    pg.firstFrame = pg.lastFrame = 2;
    pg.keyframes = {rt::Keyframe{}};
    book.children.push_back(pg);
    stage.library().add(book);

    // Has to come before the book is created, so that its page is a BenchPage.
    stage.bind<BenchPage>("page");
}

int countClips(const rt::Clip& c)
{
    int n = 1;
    for (const rt::ClipPtr& ch : c.children()) n += countClips(*ch);
    return n;
}

void tickPage(benchmark::State& state)
{
    rt::Stage stage;
    buildLibrary(stage);
    rt::ClipPtr book = stage.create("book");
    stage.root().addChild(book);
    double now = 0;
    for (int visit = 0; visit < state.range(0); ++visit) {
        book->gotoAndStop(2);
        for (int t = 0; t < 3; ++t) stage.tick();
        // Inside the zone, which covers 800 to 950 across and 500 to 650 down.
        stage.touchDown(0, 850, 550);
        stage.touchUp(0, 850, 550);
        // Half the visits leave with the completion timer still pending.
        now += visit % 2 ? 1000 : 60;
        // Visit 0 stops at 60, short of the timer's 700; visit 1 goes on to 1060, past it. After
        // 1000 visits now is 530000.
        stage.scheduler().advanceTo(now);
        book->gotoAndStop(1);
    }
    // More than the timer's 700, so a timer left by the last visit is due before the measured page
    // appears.
    stage.scheduler().advanceTo(now + 1000);
    book->gotoAndStop(2);
    for (auto _ : state) stage.tick();
    // Read after the timed loop, while the book still shows the page: 1 page, 9 groups, 189 parts
    // and 1 zone make 200.
    state.counters["pageClips"] = countClips(*book->findChild("page"));
    state.counters["liveClips"] = double(rt::Clip::Internal::liveCount());
    state.counters["tickListeners"] = double(stage.tickListenerCount());
    state.counters["pendingTimers"] = double(stage.scheduler().pendingCount());
}

}  // namespace

BENCHMARK(tickPage)->ArgName("visitsBefore")->Arg(0)->Arg(1000);

BENCHMARK_MAIN();
