// The layer's calls on a POSIX system: the system calls themselves, and on
// Linux a look into a pipe (tee) or a socket (MSG_PEEK) that takes nothing,
// and a wait for more (an edge-triggered epoll) that takes nothing either.

#include "descriptor_streams.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <tuple>

namespace array_sort {

namespace {

std::ptrdiff_t read_descriptor(int fd, char* data, std::size_t size)
{
    return ::read(fd, data, size);
}

std::ptrdiff_t write_descriptor(int fd, const char* data, std::size_t size)
{
    return ::write(fd, data, size);
}

int poll_descriptor(int fd, bool output)
{
    pollfd ready{fd, static_cast<short>(output ? POLLOUT : POLLIN), 0};
    return ::poll(&ready, 1, -1);
}

std::int64_t seek_descriptor(int fd, std::int64_t offset)
{
    return ::lseek(fd, offset, SEEK_CUR); // off_t is 64 bits wide (see CMakeLists.txt)
}

#ifdef __linux__
// What standard input is, to look into it.
enum class Kind { pipe, socket, other };

Kind kind_of(int fd)
{
    struct stat status {};
    std::ignore = ::fstat(fd, &status); // a descriptor closed is none of these
    return S_ISFIFO(status.st_mode) ? Kind::pipe : S_ISSOCK(status.st_mode) ? Kind::socket : Kind::other;
}

// A pipe (a FIFO too) is looked into by tee, which copies its first bytes into
// a pipe of the program's own without taking them; they are read from there.
// Where no pipe could be made, both its ends stay `fd`, and tee refuses to
// copy a pipe into itself (EINVAL): the input is read instead.
std::ptrdiff_t look_into_pipe(int fd, char* data, std::size_t size)
{
    static const std::array<int, 2> copy = [fd] {
        std::array<int, 2> ends{fd, fd};
        std::ignore = ::pipe2(ends.data(), O_CLOEXEC);
        return ends;
    }();
    const ssize_t n = ::tee(fd, copy[1], size, 0);
    return n > 0 ? ::read(copy[0], data, static_cast<std::size_t>(n)) : n;
}

// Standard input alone is looked into: what it is, is found once.
std::ptrdiff_t look_descriptor(int fd, char* data, std::size_t size)
{
    static const Kind kind = kind_of(fd);
    switch (kind) {
    case Kind::pipe:
        return look_into_pipe(fd, data, size);
    case Kind::socket:
        return ::recv(fd, data, size, MSG_PEEK);
    case Kind::other:
        break;
    }
    errno = ESPIPE;
    return -1;
}

// Waits for the next write to standard input, or for its writer to go (for a
// socket, to shut down its sending side): edge-triggered, so that bytes that
// are there already, looked at, do not wake it, and nothing is taken. A
// socket's error (a reset) is the read's. Where no epoll instance can be
// made, the wait is on standard input itself, which is none, and fails
// (EINVAL).
int wait_descriptor(int fd)
{
    static const int waiter = [fd] {
        const int made = std::max(::epoll_create1(EPOLL_CLOEXEC), fd);
        epoll_event wanted{EPOLLIN | EPOLLRDHUP | EPOLLET, {}};
        std::ignore = ::epoll_ctl(made, EPOLL_CTL_ADD, fd, &wanted);
        return made;
    }();
    epoll_event seen{};
    if (::epoll_wait(waiter, &seen, 1, -1) < 0) {
        return -1;
    }
    if ((seen.events & EPOLLERR) != 0U) {
        int cause = 0;
        socklen_t size = sizeof cause;
        std::ignore = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &cause, &size);
        errno = cause;
        return -1;
    }
    return (seen.events & (EPOLLHUP | EPOLLRDHUP)) != 0U ? 1 : 0;
}
#else
// Elsewhere the input is read, as a file is.
std::ptrdiff_t look_descriptor(int /*fd*/, char* /*data*/, std::size_t /*size*/)
{
    errno = ESPIPE;
    return -1;
}

int wait_descriptor(int /*fd*/)
{
    errno = ESPIPE;
    return -1;
}
#endif

bool is_terminal(int fd)
{
    return ::isatty(fd) == 1;
}

// A Unix terminal outlives the program that runs in it.
int no_console()
{
    return 0;
}

} // namespace

SystemCalls system_calls()
{
    return {read_descriptor, write_descriptor, look_descriptor,
            wait_descriptor, poll_descriptor,  seek_descriptor,
            is_terminal,     no_console,       false};
}

} // namespace array_sort
