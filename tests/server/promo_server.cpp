// The promotion's services as a program of its own, for the scenario scripts:
//   promo_server start FIXTURES SITE_PORT STORE_PORT PID_FILE   serves in the background
//   promo_server stop PID_FILE                                  ends it
// A server left running ends by itself after ten minutes.

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "promo_site.h"

namespace {

volatile sig_atomic_t g_stop = 0;

void onSignal(int)
{
    g_stop = 1;
}

// A server an interrupted run left behind still holds the ports: it goes first.
void stopLeftover(const std::string& pidFile)
{
    std::ifstream in(pidFile);
    long pid = 0;
    if (!(in >> pid) || pid <= 1) return;
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
    std::string command;
    std::getline(cmdline, command, '\0');
    if (command.find("promo_server") == std::string::npos) return;
    kill(static_cast<pid_t>(pid), SIGTERM);
    for (int i = 0; i < 40 && kill(static_cast<pid_t>(pid), 0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

int startServer(const std::string& fixtures, int sitePort, int storePort,
                const std::string& pidFile)
{
    stopLeftover(pidFile);
    int ready[2];
    if (pipe(ready) != 0) return 1;
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child > 0) {
        close(ready[1]);
        char ok = 0;
        const bool started = read(ready[0], &ok, 1) == 1 && ok == 'y';
        close(ready[0]);
        if (!started) {
            std::cerr << "promo_server: cannot listen on 127.0.0.1:" << sitePort << " and "
                      << storePort << "\n";
            waitpid(child, nullptr, 0);
            return 1;
        }
        std::ofstream(pidFile) << child << "\n";
        return 0;
    }
    close(ready[0]);
    setsid();
    // Whoever started the server waits for its output to end: it has none of its own.
    const int devNull = open("/dev/null", O_RDWR);
    if (devNull >= 0) {
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        close(devNull);
    }
    signal(SIGTERM, onSignal);
    signal(SIGINT, onSignal);
    promo_test::PromoSite site(fixtures);
    const bool ok = site.start(sitePort, storePort);
    const char answer = ok ? 'y' : 'n';
    if (write(ready[1], &answer, 1) != 1) return 1;
    close(ready[1]);
    if (!ok) return 1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (!g_stop && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    site.stop();
    return 0;
}

int stopServer(const std::string& pidFile)
{
    std::ifstream in(pidFile);
    long pid = 0;
    if (!(in >> pid) || pid <= 1) {
        std::cerr << "promo_server: no server recorded in " << pidFile << "\n";
        return 1;
    }
    kill(static_cast<pid_t>(pid), SIGTERM);
    std::remove(pidFile.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string verb = argc > 1 ? argv[1] : "";
    if (verb == "start" && argc == 6)
        return startServer(argv[2], std::stoi(argv[3]), std::stoi(argv[4]), argv[5]);
    if (verb == "stop" && argc == 3) return stopServer(argv[2]);
    std::cerr << "usage: promo_server start FIXTURES SITE_PORT STORE_PORT PID_FILE\n"
                 "       promo_server stop PID_FILE\n";
    return 2;
}
