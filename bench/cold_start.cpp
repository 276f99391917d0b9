// A cold start of the headless book against the program's own floor: `--help` (process start,
// the libraries loaded, nothing else) and a one-tick script (content loaded, every cue's length
// learnt, the first frame ticked). The ratio of the two is the figure to watch; the goal is at
// most 2. BM_OneTickAgainstHelp runs the two in turn, so that both see the same machine, and
// reports each as min / median / max with the ratio of the medians.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

int run(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return status;
}

const std::string& oneTickScript()
{
    static const std::string script = [] {
        const std::string path = "/tmp/kelmo_bench_one_tick.kbs";
        std::ofstream(path) << "tick\n";
        return path;
    }();
    return script;
}

std::vector<std::string> helpArgs()
{
    return {KELMO_BOOK_EXE, "--help"};
}

std::vector<std::string> oneTickArgs()
{
    return {KELMO_BOOK_EXE, "--headless", "--assets", KELMO_ASSET_DIR, "--script", oneTickScript()};
}

double timedRun(const std::vector<std::string>& args)
{
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(run(args));
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_Help(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(run(helpArgs()));
}
BENCHMARK(BM_Help)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_OneTickScript(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(run(oneTickArgs()));
}
BENCHMARK(BM_OneTickScript)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_OneTickAgainstHelp(benchmark::State& state)
{
    std::vector<double> help, tick;
    for (auto _ : state) {
        help.push_back(timedRun(helpArgs()));
        tick.push_back(timedRun(oneTickArgs()));
    }
    const auto report = [&state](const std::string& name, const std::vector<double>& v) {
        state.counters[name + "_min_ms"] = *std::min_element(v.begin(), v.end());
        state.counters[name + "_median_ms"] = median(v);
        state.counters[name + "_max_ms"] = *std::max_element(v.begin(), v.end());
    };
    report("help", help);
    report("tick", tick);
    state.counters["ratio"] = median(tick) / median(help);
    state.counters["goal_ratio"] = 2;
}
BENCHMARK(BM_OneTickAgainstHelp)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
