// The layer's calls on a POSIX system: the system calls themselves, and on
// Linux a look into a pipe (tee) or a socket (MSG_PEEK) that takes nothing,
// a count of what it holds (FIONREAD), and a wait for more (an
// edge-triggered epoll) that takes nothing either.
//
// Not every pipe or socket is a plain stream of bytes, and what differs is
// met here, so that the layer sees one:
// - A pipe written with O_DIRECT holds packets: a read shorter than a packet
//   drops its rest, and a read of a copy returns one packet at most. Bytes
//   are taken from a pipe by splice into the program's own pipe, which
//   leaves a packet's rest, and read from there until all have come.
// - A record socket (SOCK_SEQPACKET, SOCK_DGRAM) keeps records: a read takes
//   one whole, and a peek shows one. A look peeks record after record from
//   an offset (SO_PEEK_OFF); a take takes a record whole once any of it is
//   used, and keeps what it did not use for the next reads and looks.
// - A stream socket's peek stops where the sender's credentials change, or
//   at a message that carries descriptors: a look peeks on from an offset
//   while more is held.
// A peek offset that the socket had before the run is given back, less what
// the run took, as the system moves it on each take.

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
#include <iterator>
#include <tuple>

namespace array_sort {

namespace {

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
// The longest record that a record socket's look shows, and that a take
// keeps the rest of: all that the layer looks at at once.
constexpr std::size_t longest_record = 65536;

// What standard input is, to look into it.
enum class Kind { pipe, stream_socket, record_socket, other };

struct Input {
    Kind kind = Kind::other;
    int peek_offset = -1; // a socket's before the run: -1, none
};

// Standard input alone is read and looked into: what it is, is found once.
const Input& input_of(int fd)
{
    static const Input input = [fd] {
        Input found;
        struct stat status {};
        std::ignore = ::fstat(fd, &status); // a descriptor closed is none of these
        if (S_ISFIFO(status.st_mode)) {
            found.kind = Kind::pipe;
        } else if (S_ISSOCK(status.st_mode)) {
            int type = SOCK_STREAM;
            socklen_t size = sizeof type;
            std::ignore = ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size);
            found.kind = type == SOCK_STREAM ? Kind::stream_socket : Kind::record_socket;
            size = sizeof found.peek_offset; // none where it fails (TCP before Linux 6.10)
            std::ignore = ::getsockopt(fd, SOL_SOCKET, SO_PEEK_OFF, &found.peek_offset, &size);
        }
        return found;
    }();
    return input;
}

// The program's own pipe, through which a pipe's bytes are copied (tee) or
// moved (splice) and read; both ends -1 where it could not be made (no
// descriptor left).
const std::array<int, 2>& own_pipe()
{
    static const std::array<int, 2> ends = [] {
        std::array<int, 2> made{-1, -1};
        std::ignore = ::pipe2(made.data(), O_CLOEXEC); // a failed pipe2 writes nothing
        return made;
    }();
    return ends;
}

// Reads the `n` bytes just copied or moved into the program's own pipe, which
// a read cannot fail to give: a read returns one packet at most. Returns `n`,
// which is where it is no count (0, or -1 with the cause in errno).
std::ptrdiff_t read_own_pipe(char* data, std::ptrdiff_t n)
{
    for (std::ptrdiff_t got = 0; got < n;) {
        got += ::read(own_pipe()[0], std::next(data, got), static_cast<std::size_t>(n - got));
    }
    return n;
}

// A pipe is looked into by tee, which copies its first bytes into the
// program's own pipe without taking them. Where it has none, the input cannot
// be looked into.
std::ptrdiff_t look_into_pipe(int fd, char* data, std::size_t size)
{
    if (own_pipe()[0] < 0) {
        errno = ESPIPE;
        return -1;
    }
    return read_own_pipe(data, ::tee(fd, own_pipe()[1], size, 0));
}

// How many bytes a pipe or a socket holds (a datagram socket: its next
// record), or -1. (A failed ioctl writes nothing.)
std::ptrdiff_t bytes_held(int fd)
{
    int held = -1;
    std::ignore = ::ioctl(fd, FIONREAD, &held); // NOLINT(cppcoreguidelines-pro-type-vararg)
    return held;
}

// Whether a record socket's writer has gone and it holds no more bytes past
// the first `peeked`: an empty record is no end.
bool records_end(int fd, std::size_t peeked)
{
    pollfd gone{fd, POLLRDHUP, 0};
    std::ignore = ::poll(&gone, 1, 0); // a failed poll leaves no event
    return (gone.revents & (POLLHUP | POLLRDHUP)) != 0 &&
           bytes_held(fd) <= static_cast<std::ptrdiff_t>(peeked);
}

void set_peek_offset(int fd, int offset)
{
    std::ignore = ::setsockopt(fd, SOL_SOCKET, SO_PEEK_OFF, &offset, sizeof offset);
}

// What a take from a record socket did not use of the last record it took:
// the next reads and looks begin with it.
struct Kept {
    std::array<char, longest_record> data{};
    std::size_t from = 0;
    std::size_t to = 0;
};

Kept& kept()
{
    static Kept the_kept;
    return the_kept;
}

// The peek offset that a socket has now, as the takes have moved it since
// the run `found` it, or -1 where it has none.
int offset_now(int fd, int found)
{
    if (found >= 0) {
        socklen_t length = sizeof found;
        std::ignore = ::getsockopt(fd, SOL_SOCKET, SO_PEEK_OFF, &found, &length);
    }
    return found;
}

// A look into a socket under way (see peek_socket).
struct Look {
    int fd = -1;
    char* data = nullptr;
    std::size_t size = 0;
    bool records = false;
    bool wait = false;
    std::size_t got = 0;        // the bytes copied, or counted
    std::size_t kept_count = 0; // of them, those kept
};

// Peeks on from `look.got`. Returns false where the look ends there, with the
// cause in `failed` where it fails.
bool peek_on(Look& look, int& failed)
{
    // A record's peek returns all of the record (MSG_TRUNC), copied or not; a
    // stream's, what it copied (TCP's would copy nothing).
    const int flags =
        MSG_PEEK | (look.records ? MSG_TRUNC : 0) | (look.wait && look.got == 0 ? 0 : MSG_DONTWAIT);
    const ssize_t n = ::recv(look.fd, std::next(look.data, static_cast<std::ptrdiff_t>(look.got)),
                             look.size - look.got, flags);
    if (n < 0) {
        failed = errno == EAGAIN && look.got > 0 ? 0 : errno; // EWOULDBLOCK is EAGAIN on Linux
        if (look.records && look.got == 0) {
            // Nothing but empty records that peeks pass over, or none: one is
            // taken, since it holds nothing, so that the layer's poll does not
            // find the input ready for it again and again.
            std::ignore = ::recv(look.fd, look.data, 0, MSG_DONTWAIT);
        }
        return false;
    }
    if (n == 0 && (!look.records || records_end(look.fd, look.got - look.kept_count))) {
        return false; // the end (an empty record is passed over by the next peek)
    }
    if (look.records && static_cast<std::size_t>(n) > longest_record && look.wait) {
        failed = look.got > 0 ? 0 : EMSGSIZE; // a look stops before it; a count counts it
        return false;
    }
    look.got += std::min(static_cast<std::size_t>(n), look.size - look.got);
    return true;
}

// Looks into a socket: the bytes kept, then its own, peeked at from its first
// byte (waiting for one as a read does, unless `wait` is false or some are
// kept), and then on from where the last peek stopped without waiting, while
// there is room and it holds more. A record socket's are peeked at a record
// at a time from a peek offset, up to a record longer than the longest,
// which is a failure (EMSGSIZE) where it comes first; a count (`wait` false)
// counts it, so that the layer looks again once it has taken what lies
// before. A stream socket's first peek shows all that it holds unless it
// stopped where the sender's credentials change or at descriptors sent: only
// then is an offset set. The offset that the socket had is given back.
std::ptrdiff_t peek_socket(int fd, char* data, std::size_t size, bool wait)
{
    const Input& input = input_of(fd);
    Look look{fd, data, size, input.kind == Kind::record_socket, wait};
    const Kept& k = kept();
    look.got = look.kept_count = std::min(size, k.to - k.from);
    std::copy_n(std::next(k.data.begin(), static_cast<std::ptrdiff_t>(k.from)), look.got, data);
    const int offset_before = offset_now(fd, input.peek_offset);
    bool offset_set = look.records || offset_before >= 0;
    if (offset_set) {
        set_peek_offset(fd, 0);
    }
    int failed = 0;
    for (bool more = true; more && look.got < size;) {
        if (!offset_set && look.got > 0) {
            if (bytes_held(fd) <= static_cast<std::ptrdiff_t>(look.got)) {
                break;
            }
            set_peek_offset(fd, static_cast<int>(look.got));
            offset_set = true;
        }
        more = peek_on(look, failed);
    }
    if (offset_set) {
        set_peek_offset(fd, offset_before);
    }
    errno = failed;
    return failed == 0 ? static_cast<std::ptrdiff_t>(look.got) : -1;
}

// A record socket's bytes: those kept first, then a record taken whole, the
// part asked for given and the rest kept. An empty record taken gives
// nothing, and the next is taken; where none comes (the bytes looked at were
// taken by another reader, and the writer has gone), the end.
std::ptrdiff_t read_records(int fd, char* data, std::size_t size)
{
    Kept& k = kept();
    while (k.from == k.to) {
        const ssize_t n = ::recv(fd, k.data.data(), k.data.size(), 0); // never cut: see peek_socket
        if (n < 0 || (n == 0 && records_end(fd, 0))) {
            return n; // a failure (not ready: the layer waits), or the end
        }
        k.from = 0;
        k.to = static_cast<std::size_t>(n);
    }
    const std::size_t given = std::min(size, k.to - k.from);
    std::copy_n(k.data.begin() + static_cast<std::ptrdiff_t>(k.from), given, data);
    k.from += given;
    return static_cast<std::ptrdiff_t>(given);
}

std::ptrdiff_t read_descriptor(int fd, char* data, std::size_t size)
{
    if (input_of(fd).kind == Kind::record_socket) {
        return read_records(fd, data, size);
    }
    if (input_of(fd).kind == Kind::pipe && own_pipe()[0] >= 0) {
        return read_own_pipe(data, ::splice(fd, nullptr, own_pipe()[1], nullptr, size, 0));
    }
    return ::read(fd, data, size);
}

std::ptrdiff_t look_descriptor(int fd, char* data, std::size_t size)
{
    switch (input_of(fd).kind) {
    case Kind::pipe:
        return look_into_pipe(fd, data, size);
    case Kind::stream_socket:
    case Kind::record_socket:
        return peek_socket(fd, data, size, true);
    case Kind::other:
        break;
    }
    errno = ESPIPE;
    return -1;
}

// All that a pipe or a socket holds, whether a look reaches it or not. A
// record socket's are counted by peeking, as far as a look shows them and
// one more (a datagram socket's count is its next record's).
std::ptrdiff_t held_descriptor(int fd)
{
    if (input_of(fd).kind == Kind::record_socket) {
        static std::array<char, longest_record + 1> counted;
        return std::max<std::ptrdiff_t>(peek_socket(fd, counted.data(), counted.size(), false), 0);
    }
    return bytes_held(fd);
}

// Whether a held word is waited for without limit: on a socket whose bytes
// held never keep its writer from sending (TCP). A pipe's writer may wait
// for the room that they fill, and so may a UNIX socket's, which is charged
// for each send until it is read.
bool endless_wait(int fd)
{
    static const bool endless = [fd] {
        int domain = AF_UNIX;
        socklen_t size = sizeof domain;
        std::ignore = ::getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &size);
        return input_of(fd).kind != Kind::pipe && domain != AF_UNIX;
    }();
    return endless;
}

// Enlarges a pipe of fewer than 16 pages to 16, once, so that its writer has
// room while the run holds a word across a page's end. (Past the user's
// limit of pipe pages it stays as it is.)
void enlarge_pipe(int fd)
{
    static const int size = [fd] {
        const auto pages = static_cast<int>(16 * ::sysconf(_SC_PAGESIZE));
        return ::fcntl(fd, F_GETPIPE_SZ) < pages ? ::fcntl(fd, F_SETPIPE_SZ, pages) : 0; // NOLINT(*-vararg)
    }();
    std::ignore = size;
}

// Waits for the next write to standard input, or for its writer to go (for a
// socket, to shut down its sending side): edge-triggered, so that nothing is
// taken and the bytes looked at wake it no more. (The first wait after they
// are registered returns at once where bytes are there; the layer then finds
// nothing new and waits again.) A socket's error (a reset) is the read's.
// Where no epoll instance can be made, it sleeps `limit` milliseconds, and
// sees the writer go by poll; the layer counts what the input holds between
// the sleeps. A wait ends after `limit` milliseconds, a signal or a stop and
// continue included, but for one without limit (see endless_wait). A failed
// wait was interrupted: it is made again for what is left of it.
int wait_descriptor(int fd, int limit)
{
    static const int waiter = [fd] {
        const int made = ::epoll_create1(EPOLL_CLOEXEC);
        epoll_event wanted{EPOLLIN | EPOLLRDHUP | EPOLLET, {}};
        std::ignore = ::epoll_ctl(made, EPOLL_CTL_ADD, fd, &wanted);
        return made;
    }();
    if (input_of(fd).kind == Kind::pipe) {
        enlarge_pipe(fd);
    }
    using std::chrono::milliseconds;
    using std::chrono::steady_clock;
    const bool endless = endless_wait(fd);
    const steady_clock::time_point deadline = steady_clock::now() + milliseconds(limit);
    const auto timeout = [&]() -> int {
        const milliseconds left = std::chrono::ceil<milliseconds>(deadline - steady_clock::now());
        return static_cast<int>(std::max<milliseconds::rep>(left.count(), 0));
    };
    std::uint32_t seen = 0;
    int ready = 0;
    do {
        if (waiter >= 0) {
            epoll_event event{};
            ready = ::epoll_wait(waiter, &event, 1, endless ? -1 : timeout());
            seen = event.events;
        } else {
            pollfd gone{fd, POLLRDHUP, 0};
            ready = ::poll(&gone, 1, endless ? limit : timeout());
            seen = static_cast<std::uint16_t>(gone.revents);
        }
    } while (ready < 0);
    if (ready == 0 && endless) {
        return 0; // a slice slept without epoll: the layer counts what is held
    }
    if (ready == 0) {
        errno = ETIMEDOUT;
        return -1;
    }
    if ((seen & EPOLLERR) != 0U) {
        int cause = 0;
        socklen_t size = sizeof cause;
        std::ignore = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &cause, &size);
        errno = cause;
        return -1;
    }
    return (seen & (EPOLLHUP | EPOLLRDHUP)) != 0U ? 1 : 0;
}
#else
// Elsewhere the input is read, as a file is.
std::ptrdiff_t read_descriptor(int fd, char* data, std::size_t size)
{
    return ::read(fd, data, size);
}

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
