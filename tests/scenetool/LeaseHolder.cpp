// Holds a write lease on a file, as a file server does to cache what it
// serves: prints "held" once the lease is taken, gives it up when told to
// (by SIGIO, as the system tells holders) only if started with --lets-go,
// and ends when its standard input closes.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fputs("usage: lease_holder FILE [--lets-go]\n", stderr);
        return 2;
    }
    const bool letsGo = argc > 2 && std::string_view(argv[2]) == "--lets-go";
    // Blocked, the notice neither ends the holder (which would let go) nor
    // is lost before it is waited for.
    sigset_t notice;
    sigemptyset(&notice);
    sigaddset(&notice, SIGIO);
    ::sigprocmask(SIG_BLOCK, &notice, nullptr);
    const int fd = ::open(argv[1], O_RDONLY);
    if (fd < 0 || ::fcntl(fd, F_SETLEASE, F_WRLCK) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    const timespec safety{10, 0};
    if (letsGo && ::sigtimedwait(&notice, nullptr, &safety) == SIGIO)
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}
