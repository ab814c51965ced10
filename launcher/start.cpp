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

    // The program keeps every recipient in memory: with the C library's heap on huge pages
    // it touches a few hundred pages at start instead of tens of thousands, which is most
    // of the time a large address book takes to load. Other tunables the user set stay.
    std::vector<std::string> variables;
    std::string tunables = "GLIBC_TUNABLES=glibc.malloc.hugetlb=1";
    for (char** variable = environ; *variable; ++variable) {
        const std::string text = *variable;
        if (text.rfind("GLIBC_TUNABLES=", 0) == 0) {
            if (text.find("glibc.malloc.hugetlb") == std::string::npos)
                tunables = text + ":glibc.malloc.hugetlb=1";
            else
                tunables = text;
        } else {
            variables.push_back(text);
        }
    }
    variables.push_back(tunables);
    std::vector<char*> environment;
    for (std::string& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);

    pid_t child = 0;
    posix_spawn(&child, program.c_str(), nullptr, &attributes, argv, environment.data());
    posix_spawnattr_destroy(&attributes);
    // Not waited for: once Start has ended the child is adopted and reaped by the system.
    return 0;
}
