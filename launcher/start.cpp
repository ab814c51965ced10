// Start: makes the installation's system folder the current folder and starts the main
// program from there. It shows nothing and ends at once, whatever happens.

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace {

std::string currentFolder()
{
    std::vector<char> buffer(256);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

} // namespace

int main()
{
    const std::string folder = currentFolder();
    if (folder.empty())
        return 0;
    const std::string system = folder + "/system/";
    if (chdir(system.c_str()) != 0)
        return 0;

    // Started by its full path, never looked up through PATH, so that no other program
    // named like ours can be run in its place.
    std::string program = system + "Vozaziz";
    char* const argv[] = {program.data(), nullptr};

    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0)
        return 0;
    // Its own session: the program outlives Start and is not bound to Start's terminal.
    sigset_t noSignals;
    sigemptyset(&noSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);

    pid_t child = 0;
    posix_spawn(&child, program.c_str(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    // Not waited for: once Start has ended the child is adopted and reaped by the system.
    return 0;
}
