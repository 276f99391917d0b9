#include "platform/named_thread.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/net/curl_http.h"

namespace {

TEST(NamedThread, RunsUnderItsNameAndJoins)
{
    std::atomic<bool> ran{false};
    std::string name;
    platform::NamedThread t;
    ASSERT_TRUE(t.start("book-test-thread-too-long", 256 * 1024, [&] {
        char buffer[32] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name = buffer;
        ran = true;
    }));
    EXPECT_FALSE(t.start("again", 256 * 1024, [] {}));
    t.join();
    EXPECT_FALSE(t.joinable());
    EXPECT_TRUE(ran);
    EXPECT_EQ(name, "book-test-threa");
}

// The address space in use now, in bytes.
rlim_t addressSpaceInUse()
{
    std::ifstream statm("/proc/self/statm");
    unsigned long pages = 0;
    statm >> pages;
    return rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
}

// The child of the test below, in a fresh image of this program: a forked copy would keep the
// stacks of threads that earlier tests of the same run ended, and start a thread on one of them.
[[noreturn]] void runWithNoThreadToSpare()
{
    // libcurl's one-time set-up is done while memory is plenty (and without threads, whose
    // stacks the C library would keep for the next ones).
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // Small allocations find room in the heap kept; a thread's stack finds none.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    free(malloc(4 << 20));
    const rlimit tight{addressSpaceInUse() + (64 << 10), RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &tight) != 0) _exit(10);
    int code = 0;
    try {
        platform::NamedThread t;
        if (t.start("book-none", 8 << 20, [] {})) code |= 1;
        platform::CurlHttp http;
        std::string error;
        bool done = false;
        http.get("http://127.0.0.1:9/", [&](const platform::HttpResponse& r) {
            error = r.error;
            done = true;
        });
        http.pump();
        if (!done || error != "no thread could be started for the network") code |= 2;
        if (http.pending()) code |= 4;
    } catch (...) {
        code |= 8;
    }
    _exit(code);
}

constexpr const char* kNoThreadChild = "KELMO_TEST_NO_THREAD_CHILD";

// Where the system gives no thread at all (the address space is all but used up), a thread
// that cannot start is no exception, and the network's client answers each request at once
// with an error instead of leaving it pending for ever.
TEST(NamedThread, WithNoThreadToSpareTheNetworkAnswersAtOnce)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's own allocator needs address space of its own";
#endif
    if (std::getenv(kNoThreadChild)) runWithNoThreadToSpare();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv(kNoThreadChild, "1", 1);
        execl("/proc/self/exe", "/proc/self/exe",
              "--gtest_filter=NamedThread.WithNoThreadToSpareTheNetworkAnswersAtOnce",
              static_cast<char*>(nullptr));
        _exit(11);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: a thread started, 2: no error answer, 4: still pending, 8: an exception, "
           "10: no limit, 11: no fresh image";
}

}  // namespace
