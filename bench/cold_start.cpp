// A cold start of the headless book against the program's own floor: `--help` (process start,
// the libraries loaded, nothing else) and a one-tick script (content loaded, every cue's length
// learnt, the first frame ticked). The ratio of the two is the figure to watch.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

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

void BM_Help(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(run({KELMO_BOOK_EXE, "--help"}));
}
BENCHMARK(BM_Help)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_OneTickScript(benchmark::State& state)
{
    const std::string script = "/tmp/kelmo_bench_one_tick.kbs";
    std::ofstream(script) << "tick\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(run({KELMO_BOOK_EXE, "--headless", "--assets", KELMO_ASSET_DIR,
                                      "--script", script}));
}
BENCHMARK(BM_OneTickScript)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
