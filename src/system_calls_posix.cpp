// The layer's calls on a POSIX system: the system calls themselves, and on
// Linux a look into a pipe (tee) or a socket (MSG_PEEK) that takes nothing,
// a count of what it holds (FIONREAD), and a wait for more (an
// edge-triggered epoll) that takes nothing either.

#include "descriptor_streams.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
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

int poll_descriptor(int fd, bool output, int /*idle*/)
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

// Standard input alone is looked into: what it is, is found once.
Kind kind_of(int fd)
{
    static const Kind kind = [fd] {
        struct stat status {};
        std::ignore = ::fstat(fd, &status); // a descriptor closed is none of these
        return S_ISFIFO(status.st_mode) ? Kind::pipe : S_ISSOCK(status.st_mode) ? Kind::socket : Kind::other;
    }();
    return kind;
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

std::ptrdiff_t look_descriptor(int fd, char* data, std::size_t size)
{
    switch (kind_of(fd)) {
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

// All that a pipe or a socket holds, whether a look reaches it or not. (A
// failed ioctl writes nothing, and leaves -1.)
std::ptrdiff_t held_descriptor(int fd)
{
    int held = -1;
    std::ignore = ::ioctl(fd, FIONREAD, &held); // NOLINT(cppcoreguidelines-pro-type-vararg)
    return held;
}

// Waits for the next write to standard input, or for its writer to go (for a
// socket, to shut down its sending side): edge-triggered, so that nothing is
// taken and the bytes looked at wake it no more. (The first wait after they
// are registered returns at once where bytes are there; the layer then finds
// nothing new and waits again.) A socket's error (a reset) is the read's.
// Where no epoll instance can be made, the wait is on standard input itself,
// which is none, and fails (EINVAL). A pipe's wait ends after `limit`
// milliseconds, a signal or a stop and continue included; a socket's has no
// limit, since the bytes that a run holds never keep its writer from
// sending.
int wait_descriptor(int fd, int limit)
{
    static const int waiter = [fd] {
        const int made = std::max(::epoll_create1(EPOLL_CLOEXEC), fd);
        epoll_event wanted{EPOLLIN | EPOLLRDHUP | EPOLLET, {}};
        std::ignore = ::epoll_ctl(made, EPOLL_CTL_ADD, fd, &wanted);
        return made;
    }();
    using std::chrono::milliseconds;
    using std::chrono::steady_clock;
    const bool endless = kind_of(fd) == Kind::socket;
    const steady_clock::time_point deadline = steady_clock::now() + milliseconds(limit);
    const auto timeout = [&]() -> int {
        if (endless) {
            return -1;
        }
        const milliseconds left = std::chrono::ceil<milliseconds>(deadline - steady_clock::now());
        return static_cast<int>(std::max<milliseconds::rep>(left.count(), 0));
    };
    epoll_event seen{};
    int ready = 0;
    do {
        ready = ::epoll_wait(waiter, &seen, 1, timeout());
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) {
        errno = ETIMEDOUT;
    }
    if (ready <= 0) {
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

std::ptrdiff_t held_descriptor(int /*fd*/)
{
    errno = ESPIPE;
    return -1;
}

int wait_descriptor(int /*fd*/, int /*limit*/)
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
    return {read_descriptor, write_descriptor, look_descriptor, held_descriptor, wait_descriptor,
            poll_descriptor, seek_descriptor,  is_terminal,     no_console,      false};
}

} // namespace array_sort
