// Runs the built program as a process, for what only a process shows: the exit
// status, prompts that reach a pipe before the program waits for input, and
// what the descriptors it is given do to it: reads and writes that fail,
// pipes that are not ready yet, a file that the next run reads on from where
// this one stopped. With ARRAY_SORT_COMMAND set (the Windows build under
// Wine, say), the rows on plain pipes and files run against that program.

#include "expected_output.hpp"
#include "process.hpp"

#include <gtest/gtest.h>
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

extern char** environ; // NOLINT: the environment, passed on to the program

namespace {

// How long a full output pipe is left full: the program's first writes find
// no room.
constexpr auto full_for = std::chrono::milliseconds(200);
// How long a run is stopped while it waits (as by Ctrl-Z): longer than the
// program waits for more of a word before it looks again. How long a writer
// pauses: twice as long as the program waits for more of a word in all.
constexpr auto stopped_for = std::chrono::milliseconds(50);
constexpr auto paused_for = std::chrono::seconds(2);
// The status a shell reports for a program ended by a signal: this plus its
// number.
constexpr int signalled = 128;

using expected::three_prompts;
using expected::two_prompts;
const std::string example_output = expected::sorted("\t-3\t0\t7\t7");

// What standard input and output are connected to. A non-blocking pipe is
// fed only once the prompts have arrived and the program sleeps, so its
// first read is sure to have found nothing there; a non-blocking output pipe
// is full when the program starts. A reset socket fails the read after the
// input sent (ECONNRESET: the other end closes with data of its own unread).
enum class Stdin { pipe, nonblocking_pipe, reset_socket, directory, dev_zero, closed, file };
// A pipe with no reader has its reading end closed as the program starts:
// the prompts, or at the latest the list, find no reader.
enum class Stdout { pipe, nonblocking_full_pipe, no_reader, dev_full, closed };

// A running copy of the program with pipes to its standard streams.
struct Child {
    pid_t pid = -1;
    int in = -1;            // its standard input, for writing
    int out = -1;           // its standard output, for reading; -1 when not a pipe
    int err = -1;           // its standard error, for reading
    std::size_t filler = 0; // bytes in its output pipe before it started
};

// Fills a non-blocking pipe; returns how many bytes it took.
std::size_t fill(int fd)
{
    const std::array<char, process::block> filler{};
    std::size_t filled = 0;
    ssize_t n = 0;
    while ((n = write(fd, filler.data(), filler.size())) > 0) {
        filled += static_cast<std::size_t>(n);
    }
    EXPECT_EQ(errno, EAGAIN);
    return filled;
}

void set_nonblocking(int fd)
{
    EXPECT_EQ(fcntl(fd, F_SETFL, O_NONBLOCK), 0); // NOLINT(cppcoreguidelines-pro-type-vararg): fcntl's own
}

// Makes `from` the program's standard input; `channel_end` is the program's
// end of its input channel. Returns whether that channel is used.
bool connect(posix_spawn_file_actions_t& actions, Stdin from, int channel_end, int file)
{
    switch (from) {
    case Stdin::nonblocking_pipe:
        set_nonblocking(channel_end);
        [[fallthrough]];
    case Stdin::pipe:
    case Stdin::reset_socket:
        posix_spawn_file_actions_adddup2(&actions, channel_end, 0);
        return true;
    case Stdin::directory:
    case Stdin::dev_zero:
        posix_spawn_file_actions_addopen(&actions, 0, from == Stdin::directory ? "/" : "/dev/zero", O_RDONLY,
                                         0);
        break;
    case Stdin::closed:
        posix_spawn_file_actions_addclose(&actions, 0);
        break;
    case Stdin::file:
        posix_spawn_file_actions_adddup2(&actions, file, 0);
        break;
    }
    return false;
}

// Makes `where` the program's standard output; `pipe_end` is the writing end
// of its output pipe. Returns how many bytes were in the pipe beforehand.
std::size_t connect(posix_spawn_file_actions_t& actions, Stdout where, int pipe_end)
{
    std::size_t filler = 0;
    switch (where) {
    case Stdout::nonblocking_full_pipe:
        set_nonblocking(pipe_end);
        filler = fill(pipe_end);
        [[fallthrough]];
    case Stdout::pipe:
    case Stdout::no_reader:
        posix_spawn_file_actions_adddup2(&actions, pipe_end, 1);
        break;
    case Stdout::dev_full:
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
        break;
    case Stdout::closed:
        posix_spawn_file_actions_addclose(&actions, 1);
        break;
    }
    return filler;
}

// The channel for standard input: a pipe, or a socket pair whose test end
// holds a byte of its own that nobody reads.
std::array<int, 2> input_channel(Stdin from)
{
    std::array<int, 2> in{};
    if (from == Stdin::reset_socket) {
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in.data()), 0);
        EXPECT_EQ(write(in[0], "unread", 1), 1);
    } else {
        EXPECT_EQ(pipe2(in.data(), O_CLOEXEC), 0);
    }
    return in;
}

// The test's end of a channel: kept when the program has the other end.
int our_end(int fd, bool used)
{
    if (!used) {
        close(fd);
        return -1;
    }
    return fd;
}

// Spawns the program with `actions` applied to its descriptors; with
// `few_descriptors`, by a shell that leaves it one more than the standard
// ones (and closes the test's descriptor 3, where a coverage build's test has
// one open).
pid_t spawn(const posix_spawn_file_actions_t& actions, bool few_descriptors = false)
{
    // A child that exits before reading all its input must not kill the test
    // with SIGPIPE; the child itself keeps the default action.
    (void)std::signal(SIGPIPE, SIG_IGN);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv = process::program_argv();
    if (few_descriptors) {
        static std::array<std::string, 3> shell{"/bin/sh", "-c", "exec 3<&-; ulimit -S -n 4 && exec \"$0\""};
        argv.insert(argv.begin(), {shell[0].data(), shell[1].data(), shell[2].data()});
    }
    pid_t pid = -1;
    EXPECT_EQ(posix_spawnp(&pid, argv.front(), &actions, &attributes, argv.data(), environ), 0);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

// Starts the program; with Stdin::file, `file` is its standard input.
Child start(Stdin from, Stdout where, int file = -1, bool few_descriptors = false)
{
    const std::array<int, 2> in = input_channel(from);
    std::array<int, 2> out{};
    std::array<int, 2> err{};
    EXPECT_EQ(pipe2(out.data(), O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(err.data(), O_CLOEXEC), 0);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    Child child;
    const bool input_used = connect(actions, from, in[0], file);
    child.filler = connect(actions, where, out[1]);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    child.pid = spawn(actions, few_descriptors);
    posix_spawn_file_actions_destroy(&actions);

    close(in[0]);
    close(out[1]);
    close(err[1]);
    child.in = our_end(in[1], input_used);
    child.out = our_end(out[0], where == Stdout::pipe || where == Stdout::nonblocking_full_pipe);
    child.err = err[0];
    return child;
}

// Writes `text` to the child's standard input. A child that has already gone
// (EPIPE) is not an error: it may refuse its input before reading it all.
void send(const Child& child, const std::string& text)
{
    std::string_view rest = text;
    while (!rest.empty()) {
        const ssize_t n = write(child.in, rest.data(), rest.size());
        if (n < 0) {
            ASSERT_EQ(errno, EPIPE);
            return;
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Reads from `fd` into `into` until it ends with `until` (or, with an empty
// `until`, until end of file), failing the test on timeout.
void read_until(int fd, std::string& into, const std::string& until)
{
    const process::Seen seen = process::read_for(fd, into, process::timeout, until);
    ASSERT_EQ(seen, until.empty() ? process::Seen::end : process::Seen::until)
        << "timed out or ended before " << until << "; read so far: " << into;
}

// The state of a process (S asleep, T stopped), as /proc shows it.
char state_of(pid_t pid)
{
    std::string line;
    std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/stat"), line);
    const std::size_t state = line.rfind(") "); // the state follows the program's name
    return state == std::string::npos ? '?' : line.at(state + 2);
}

// Waits until the program run (`running`: 0 once none is left) is in `state`,
// and returns it. After its prompts, nothing but a wait for input puts the
// program to sleep: it has looked at all there is, whatever the machine's
// load. (A write that wakes it returns only once it is awake.)
pid_t wait_until(const std::atomic<pid_t>& running, char state)
{
    const auto deadline = std::chrono::steady_clock::now() + process::timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t pid = running.load();
        if (pid == 0 || state_of(pid) == state) {
            return pid;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ADD_FAILURE() << "the program was never in the state " << state;
    return 0;
}

void wait_until_asleep(pid_t pid)
{
    wait_until(std::atomic<pid_t>(pid), 'S');
}

struct Outcome {
    std::string out;
    std::string err;
    int status = -1;
};

// Reads everything that is left and waits for the child to exit. A child
// that has not closed its output within the timeout is killed: the test
// fails instead of hanging.
Outcome finish(Child& child, std::string out_so_far = {})
{
    Outcome o;
    o.out = std::move(out_so_far);
    if (child.in >= 0) {
        close(child.in);
    }
    // After a wait that timed out, none more: the program is stuck.
    const auto stuck = [] { return ::testing::Test::HasFatalFailure(); };
    if (child.out >= 0) {
        if (!stuck()) {
            read_until(child.out, o.out, "");
        }
        close(child.out);
        o.out.erase(0, std::min(child.filler, o.out.size()));
    }
    if (!stuck()) {
        read_until(child.err, o.err, "");
    }
    close(child.err);
    if (stuck()) {
        kill(child.pid, SIGKILL);
    }
    int wstatus = 0;
    EXPECT_EQ(waitpid(child.pid, &wstatus, 0), child.pid);
    if (WIFEXITED(wstatus)) {
        o.status = WEXITSTATUS(wstatus);
    } else if (WIFSIGNALED(wstatus)) {
        o.status = signalled + WTERMSIG(wstatus); // as a shell reports it
    }
    return o;
}

Outcome run(const expected::Case& c, Stdin from, Stdout where)
{
    Child child = start(from, where);
    std::string out;
    if (from == Stdin::nonblocking_pipe) {
        read_until(child.out, out, two_prompts);
        wait_until_asleep(child.pid);
    }
    if (child.in >= 0) {
        send(child, c.input);
    }
    if (from == Stdin::nonblocking_pipe) {
        // All of it while the input is still open: the input's arrival, not
        // its end, wakes the program's wait.
        read_until(child.out, out, c.out);
    }
    if (where == Stdout::nonblocking_full_pipe) {
        std::this_thread::sleep_for(full_for);
    }
    return finish(child, out);
}

void expect(const Outcome& o, const expected::Case& c)
{
    EXPECT_EQ(o.out, c.out) << c.name;
    EXPECT_EQ(o.err, c.err) << c.name;
    EXPECT_EQ(o.status, c.status) << c.name;
}

TEST(Program, Table)
{
    // ARRAY_SORT_COMMAND runs the Windows build, which has no SIGPIPE: there
    // a pipe with no reader is a write error.
    const bool sigpipe = process::foreign_command() == nullptr;
    struct Row {
        expected::Case c;
        Stdin from = Stdin::pipe;
        Stdout where = Stdout::pipe;
    };
    const std::vector<Row> rows = {
        {{"overview example", "4\n7 -3 7 0\n", example_output, "", 0}},
        {{"empty list", "0\n", expected::sorted(""), "", 0}},
        {{"count above capacity", "101\n", two_prompts, "array-sort: count 101 is above the maximum 100\n",
          1}},
        {{"no count", "", two_prompts, "array-sort: count: input ended\n", 1}},
        {{"missing number", "3 1 2", three_prompts, expected::number(3, 3) + "input ended\n", 1}},
        {{"bad number", "3 1 2x", three_prompts, expected::number(3, 3) + expected::not_a_number("x") + "\n",
          1}},
        {{"a word across the 4096th byte", expected::word_across_a_block("abcdef"), three_prompts,
          expected::number_51 + expected::not_a_number("abcdef") + "\n", 1}},
        {{"UTF-16, as Windows PowerShell writes a file",
          std::string("\xff\xfe"
                      "1\0 \0"
                      "7\0",
                      8),
          two_prompts, expected::utf16, 1}},
        {{"input not ready yet", "4\n7 -3 7 0\n", example_output, "", 0}, Stdin::nonblocking_pipe},
        {{"output not ready yet", "4\n7 -3 7 0\n", example_output, "", 0},
         Stdin::pipe,
         Stdout::nonblocking_full_pipe},
        {{"input a directory", "", two_prompts, "array-sort: read error: Is a directory\n", 1},
         Stdin::directory},
        {{"read error after the last digit", "2 1 2", three_prompts,
          "array-sort: read error: Connection reset by peer\n", 1},
         Stdin::reset_socket},
        {{"read error after a blank", "2 1 ", three_prompts,
          "array-sort: read error: Connection reset by peer\n", 1},
         Stdin::reset_socket},
        {{"null bytes without end: as many read as fit the message", "", two_prompts,
          "array-sort: count: " + expected::not_a_number("^@^@^@^@^@^@^@^@^@^@^@^@^@^@^@^@^@...") + "\n", 1},
         Stdin::dev_zero},
        {{"input closed", "", two_prompts, "array-sort: read error: Bad file descriptor\n", 1},
         Stdin::closed},
        {{"output full", "4\n7 -3 7 0\n", "", "array-sort: write error: No space left on device\n", 1},
         Stdin::pipe,
         Stdout::dev_full},
        {{"output closed", "4\n7 -3 7 0\n", "", "array-sort: write error: Bad file descriptor\n", 1},
         Stdin::pipe,
         Stdout::closed},
        {{"no read after a write error", "", "", "array-sort: write error: No space left on device\n", 1},
         Stdin::directory,
         Stdout::dev_full},
        {{"output a pipe with no reader", "4\n7 -3 7 0\n", "",
          sigpipe ? "" : "array-sort: write error: Broken pipe\n", sigpipe ? signalled + SIGPIPE : 1},
         Stdin::pipe,
         Stdout::no_reader},
    };
    for (const auto& row : rows) {
        const bool plain =
            row.from == Stdin::pipe && (row.where == Stdout::pipe || row.where == Stdout::no_reader);
        if (process::foreign_command() != nullptr && !plain) {
            continue; // a row of POSIX descriptors, for the Linux build alone
        }
        expect(run(row.c, row.from, row.where), row.c);
        if (HasFatalFailure()) {
            break; // a row that timed out: the rest would too
        }
    }
}

// Whether the test runs under valgrind, which runs the program too, at
// about a second a run.
bool valgrind()
{
#if __has_include(<valgrind/valgrind.h>)
    return RUNNING_ON_VALGRIND != 0;
#else
    return false; // no valgrind here to run it
#endif
}

// Whether the program runs with a sanitizer's runtime, which needs
// descriptors of its own from its start: the test is built as it is.
bool sanitized()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
    return __has_feature(address_sanitizer);
#else
    return false;
#endif
}

// What runs in turn share as standard input: a file, written before they
// start, or a channel that a writer fills as they run: a pipe (O_NONBLOCK at
// the runs' end, or at the writer's), a FIFO, a socket (whose writer at the
// end closes it, or shuts down its sending side and keeps it open; both with
// a peek offset set before the runs); a pipe of packets (O_DIRECT) or a record
// socket (SOCK_SEQPACKET, O_NONBLOCK at the runs' end, its writer shutting
// down its sending side; SOCK_DGRAM, which has no end but a shutdown of its
// reading side), written in parts (see in_parts); a pipe of one page, a packet
// a piece, each in a buffer of its own; UNIX sockets whose writer has the
// smallest send buffer and sends a byte at a time, or whose runs get
// credentials (each piece from a writer process of its own); TCP, on the
// loopback.
enum class Shared {
    file,
    pipe,
    nonblocking_pipe,
    nonblocking_writer,
    fifo,
    socket,
    half_closed_socket,
    packet_pipe,
    record_socket,
    datagram_socket,
    one_page_pipe,
    small_buffer_socket,
    credentials_socket,
    tcp
};
// The peek offset set before the runs on a socket: none (-1) but on these.
int preset_peek_offset(Shared shared)
{
    constexpr int past_the_input = 1000;
    return shared == Shared::socket ? past_the_input : shared == Shared::half_closed_socket ? 0 : -1;
}

// Whether a channel's pieces are written a part at a time, a packet or a
// record each, the parts apart by '|' (none of the bytes): "2 5| 6\n||7".
bool in_parts(Shared shared)
{
    return shared == Shared::packet_pipe || shared == Shared::record_socket ||
           shared == Shared::datagram_socket;
}

// A TCP connection on the loopback: the accepted end, and the connected one.
std::array<int, 2> tcp_connection()
{
    const int listening = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{AF_INET, 0, {htonl(INADDR_LOOPBACK)}, {}};
    socklen_t size = sizeof address;
    auto* any = reinterpret_cast<sockaddr*>(&address); // NOLINT(*-reinterpret-cast): the sockets API's
    EXPECT_EQ(bind(listening, any, size) | listen(listening, 1) | getsockname(listening, any, &size), 0);
    const int connected = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(connect(connected, any, size), 0);
    const std::array<int, 2> ends{accept4(listening, nullptr, nullptr, SOCK_CLOEXEC), connected};
    close(listening);
    return ends;
}

// The runs' end and the writer's end of a channel; a file's, twice. The
// ends are -1 where they could not be made.
std::array<int, 2> shared_input(Shared shared)
{
    std::array<int, 2> ends{-1, -1};
    std::string name = "/tmp/array-sort-test-XXXXXX";
    switch (shared) {
    case Shared::file:
        ends.fill(mkstemp(name.data()));
        unlink(name.c_str());
        break;
    case Shared::socket:
    case Shared::half_closed_socket:
    case Shared::small_buffer_socket:
    case Shared::credentials_socket:
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data());
        break;
    case Shared::record_socket:
        socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends.data());
        break;
    case Shared::datagram_socket:
        socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, ends.data());
        break;
    case Shared::tcp:
        ends = tcp_connection();
        break;
    case Shared::packet_pipe:
    case Shared::one_page_pipe:
        pipe2(ends.data(), O_CLOEXEC | O_DIRECT);
        break;
    case Shared::fifo: // open at both ends, and then blocking as a pipe is
        name = "/tmp/array-sort-test-fifo-" + std::to_string(getpid());
        mkfifo(name.c_str(), S_IRUSR | S_IWUSR);
        ends = {open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC), // NOLINT(*-vararg)
                open(name.c_str(), O_WRONLY | O_CLOEXEC)};             // NOLINT(*-vararg)
        fcntl(ends[0], F_SETFL, 0);                                    // NOLINT(*-vararg)
        unlink(name.c_str());
        break;
    case Shared::pipe:
    case Shared::nonblocking_pipe:
    case Shared::nonblocking_writer:
        pipe2(ends.data(), O_CLOEXEC);
        break;
    }
    const int on = 1;
    const int one_page = 4096;
    EXPECT_TRUE(
        (shared != Shared::one_page_pipe || fcntl(ends[1], F_SETPIPE_SZ, one_page) == one_page) && // NOLINT
        (shared != Shared::small_buffer_socket || setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &on, 4) == 0) &&
        (shared != Shared::credentials_socket || setsockopt(ends[0], SOL_SOCKET, SO_PASSCRED, &on, 4) == 0) &&
        (preset_peek_offset(shared) < 0 ||
         setsockopt(ends[0], SOL_SOCKET, SO_PEEK_OFF, std::array{preset_peek_offset(shared)}.data(), 4) ==
             0));
    if (shared == Shared::nonblocking_pipe || shared == Shared::nonblocking_writer ||
        shared == Shared::record_socket) {
        set_nonblocking(shared == Shared::nonblocking_writer ? ends[1] : ends[0]);
    }
    EXPECT_TRUE(ends[0] >= 0 && ends[1] >= 0) << "the input could not be made";
    return ends;
}

// What is done to the program run when it waits, before the next piece: it
// is stopped a while and continued, as Ctrl-Z and fg do; or so, and then its
// writer pauses longer than it waits for more of a word; or so again and again
// through such a pause, every 50 ms; or it may make no more
// descriptors (RLIMIT_NOFILE) until the last piece, before which it gets
// them back for what it does at exit (a sanitizer's, a coverage build's), the
// next piece coming a while after. Or
// the runs are started with one descriptor more than the standard ones, too
// few for a pipe of their own. Or another reader takes all that the input
// holds, and the writer pauses.
enum class Meanwhile { nothing, stop, pause, stops, no_more_descriptors, few_descriptors_from_start, steal };

// Does `meanwhile` to the program run `pid` (none: 0), whose input is
// `runs_end`, as it waits for the next piece, `last` or not.
void meanwhile_to(pid_t pid, Meanwhile meanwhile, bool last, int runs_end)
{
    std::array<char, process::block> stolen{};
    while (meanwhile == Meanwhile::steal && recv(runs_end, stolen.data(), stolen.size(), MSG_DONTWAIT) >= 0) {
    }
    std::this_thread::sleep_for(meanwhile == Meanwhile::steal ? paused_for : std::chrono::seconds(0));
    const auto until = std::chrono::steady_clock::now() + paused_for;
    for (bool again = meanwhile == Meanwhile::stop || meanwhile == Meanwhile::pause ||
                      meanwhile == Meanwhile::stops;
         again && pid > 0;
         again = meanwhile == Meanwhile::stops && std::chrono::steady_clock::now() < until) {
        kill(pid, SIGSTOP);
        wait_until(std::atomic<pid_t>(pid), 'T');
        std::this_thread::sleep_for(stopped_for);
        kill(pid, SIGCONT);
        std::this_thread::sleep_for(meanwhile == Meanwhile::stops ? stopped_for
                                                                  : std::chrono::milliseconds(0));
    }
    if (meanwhile == Meanwhile::pause) {
        std::this_thread::sleep_for(paused_for);
    }
    rlimit descriptors{};
    getrlimit(RLIMIT_NOFILE, &descriptors);
    descriptors.rlim_cur = last ? descriptors.rlim_cur : 3; // the standard ones
    if (meanwhile == Meanwhile::no_more_descriptors && pid > 0) {
        EXPECT_EQ(prlimit(pid, RLIMIT_NOFILE, &descriptors, nullptr), 0);
        std::this_thread::sleep_for(stopped_for); // its waits then find nothing new a while
    }
}

// Writes all of `piece` to `fd`, at most `most` bytes at once, waiting where
// a pipe is full.
void write_whole(int fd, std::string_view piece, std::size_t most = std::string::npos)
{
    for (std::string_view rest = piece; !rest.empty();) {
        const ssize_t n = write(fd, rest.data(), std::min(rest.size(), most));
        pollfd room{fd, POLLOUT, 0};
        if (n < 0 && errno == EAGAIN && poll(&room, 1, -1) == 1) {
            continue;
        }
        ASSERT_GT(n, 0);
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Writes `piece` to `fd` as the writer of `shared` does: in parts, a byte at
// a time, or from a process of its own.
void write_piece(int fd, const std::string& piece, Shared shared)
{
    if (shared == Shared::credentials_socket) {
        const pid_t writer = fork();
        if (writer == 0) {
            _exit(write(fd, piece.data(), piece.size()) == std::ssize(piece) ? 0 : 1);
        }
        int status = -1;
        EXPECT_TRUE(waitpid(writer, &status, 0) == writer && status == 0);
        return;
    }
    for (std::size_t at = 0, end = 0; in_parts(shared) && end != std::string::npos; at = end + 1) {
        end = piece.find('|', at);
        const std::string part = piece.substr(at, end - at); // an empty one too
        EXPECT_EQ(write(fd, part.data(), part.size()), std::ssize(part));
    }
    if (!in_parts(shared)) {
        write_whole(fd, piece, shared == Shared::small_buffer_socket ? 1 : std::string::npos);
    }
}

// Writes `pieces` in turn to `fd`, each after the first once the program run
// then (`running`) has looked at all before it and waits, and `meanwhile` is
// done. Then closes `fd`, or shuts down its sending side, unless it is a
// file's.
void feed(std::array<int, 2> ends, const std::vector<std::string>& pieces, const std::atomic<pid_t>& running,
          Meanwhile meanwhile, Shared shared)
{
    const int fd = ends[1];
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            meanwhile_to(wait_until(running, 'S'), meanwhile, i + 1 == pieces.size(), ends[0]);
        }
        write_piece(fd, pieces[i], shared);
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
    }
    if (shared == Shared::half_closed_socket || shared == Shared::record_socket) {
        shutdown(fd, SHUT_WR);
    } else if (shared != Shared::file) {
        close(fd);
    }
}

// One of several runs in turn: what it writes, its status, and the bytes of
// the input that it has used when it ends.
struct Turn {
    std::string out;
    std::string err;
    int status;
    std::string used;
};

// Runs the program on `fd` once for each of `turns` (with few descriptors,
// where `meanwhile` says so), and checks what each writes; a file's offset is
// just past what each used. Returns what the last used.
std::string take_turns(int fd, const std::vector<Turn>& turns, const std::string& line_end, bool file,
                       std::atomic<pid_t>& running, Meanwhile meanwhile)
{
    std::string used;
    for (const Turn& turn : turns) {
        Child child =
            start(Stdin::file, Stdout::pipe, fd, meanwhile == Meanwhile::few_descriptors_from_start);
        running = child.pid;
        expect(finish(child), {"a run in turn", "", turn.out, turn.err, turn.status});
        used = process::with_line_ends(turn.used, line_end);
        EXPECT_TRUE(!file || lseek(fd, 0, SEEK_CUR) == static_cast<off_t>(used.size())) << used;
        if (::testing::Test::HasFatalFailure()) {
            break; // a run that timed out: the rest would too
        }
    }
    running = 0;
    return used;
}

// Runs the program in turn on one input, of the kind `shared`, that gets
// `pieces` as feed() gives them, once for each of `turns`. Its lines end in
// `line_end`. The next reader meets what the last run did not use.
void run_in_turn(Shared shared, std::vector<std::string> pieces, const std::vector<Turn>& turns,
                 const std::string& line_end = "\n", Meanwhile meanwhile = Meanwhile::nothing)
{
    std::string text;
    for (std::string& piece : pieces) {
        text += piece = process::with_line_ends(piece, line_end);
    }
    const bool file = shared == Shared::file;
    const std::array<int, 2> ends = shared_input(shared);
    std::atomic<pid_t> running{-1};
    // A file's pieces are there before the first run.
    std::thread writer(feed, ends, file ? std::vector{text} : pieces, std::cref(running), meanwhile, shared);
    if (in_parts(shared)) {
        std::erase(text, '|');
    }
    if (file) {
        writer.join();
        lseek(ends[0], 0, SEEK_SET);
    }
    const std::string used = take_turns(ends[0], turns, line_end, file, running, meanwhile);
    int offset = -1; // a socket's peek offset is given back as it was, less what the runs took
    socklen_t size = sizeof offset;
    getsockopt(ends[0], SOL_SOCKET, SO_PEEK_OFF, &offset, &size);
    const int preset = preset_peek_offset(shared);
    EXPECT_EQ(offset, preset < 0 ? -1 : std::max<std::ptrdiff_t>(preset - std::ssize(used), 0));
    std::string rest;
    if (shared == Shared::datagram_socket) {
        shutdown(ends[0], SHUT_RD); // the end that a writer's close does not bring
    }
    process::read_for(ends[0], rest, process::timeout);
    if (writer.joinable()) {
        writer.join();
    }
    EXPECT_EQ(rest, text.substr(std::min(used.size(), text.size())));
    close(ends[0]);
    if (shared == Shared::half_closed_socket || shared == Shared::record_socket) {
        close(ends[1]);
    }
}

// Runs in turn on one input, as `for i in 1 2 3; do array-sort; done <
// lists` or `cat lists | for ...` do: each sorts its own list, and leaves the
// input just past the last number it took, for the next; or it refuses a
// word, and leaves the input at the word's first byte, so the next meets it
// whole. A pipe is left as a file is. The lists' lines may end in "\r\n", and
// a file may start with a byte-order mark, as a Windows editor writes them.
// The inputs are longer than a read: each run reads past its list.
TEST(Program, RunsInTurnShareAnInput)
{
    const std::string mark = "\xef\xbb\xbf";
    std::string lists = mark + "3\n3 1 2\n2\n9 -9\n0 1 42\n";
    lists.append(process::block, ' ');
    const auto refused = [](const std::string& word, const std::string& used) {
        return Turn{two_prompts, "array-sort: count: " + expected::not_a_number(word) + "\n", 1, used};
    };
    const auto number_refused = [](const std::string& word, const std::string& used) {
        return Turn{three_prompts, expected::number(1, 1) + expected::not_a_number(word) + "\n", 1, used};
    };
    const std::string used_before_the_word =
        expected::word_across_a_block("").substr(0, expected::word_start);
    const Turn five{expected::sorted("\t5"), "", 0, mark + "1\r\n5"};
    const Turn above{two_prompts, "array-sort: count 101 is above the maximum 100\n", 1, ""};
    const Turn utf16{two_prompts, expected::utf16, 1, ""};
    std::string blanks_before_x5(process::block - 1, ' ');
    blanks_before_x5.front() = '1'; // the count 1, then blanks to a word across the 4096th byte
    const std::vector<std::pair<std::string, std::vector<Turn>>> inputs = {
        {lists,
         {{expected::sorted("\t1\t2\t3"), "", 0, mark + "3\n3 1 2"},
          {expected::sorted("\t-9\t9"), "", 0, mark + "3\n3 1 2\n2\n9 -9"},
          {expected::sorted(""), "", 0, mark + "3\n3 1 2\n2\n9 -9\n0"}}},
        {"2 1 2\n2 4 3\n",
         {{expected::sorted("\t1\t2"), "", 0, "2 1 2"}, {expected::sorted("\t3\t4"), "", 0, "2 1 2\n2 4 3"}}},
        {"3\n1 x 2\n2\n5 4\n",
         {{three_prompts, expected::number(2, 3) + expected::not_a_number("x") + "\n", 1, "3\n1 "},
          refused("x", "3\n1 "),
          refused("x", "3\n1 ")}},
        {"2\n--5 7\n3\n",
         {{three_prompts, expected::number(1, 2) + expected::not_a_number("--5") + "\n", 1, "2\n"},
          refused("--5", "2\n")}},
        {"2\n3.5 4\n",
         {{three_prompts, expected::number(2, 2) + expected::not_a_number(".5") + "\n", 1, "2\n3"}}},
        {"1 x5\n1 7\n", {number_refused("x5", "1 "), refused("x5", "1 ")}},
        {"1 x5", {number_refused("x5", "1 ")}},
        {blanks_before_x5 + "x5\n1 7\n", {number_refused("x5", blanks_before_x5)}},
        {expected::word_across_a_block("abcdef"),
         {{three_prompts, expected::number_51 + expected::not_a_number("abcdef") + "\n", 1,
           used_before_the_word},
          refused("abcdef", used_before_the_word)}},
        {"2 5 1abc",
         {{three_prompts, expected::number(2, 2) + expected::not_a_number("1abc") + "\n", 1, "2 5 "}}},
        {"101 1 2\n3 3 2 1\n", {above, above, above}},
        {std::string{'\xff', '\xfe', '1', '\0'}, {utf16, utf16}},
        // Files from Notepad joined, with a final line end and without.
        {mark + "1\r\n5\r\n" + mark + "1\r\n5\r\n",
         {five, {five.out, "", 0, five.used + "\r\n" + five.used}}},
        {mark + "1\r\n5" + mark + "1\r\n5", {five, {five.out, "", 0, five.used + five.used}}},
    };
    // Each from a file and through a pipe; the lists with Windows line ends
    // too, a refused word met alike after either. The Windows program under
    // Wine gets a Unix pipe, which it cannot look into: a file alone. Under
    // valgrind, where each run takes a second, a row goes through a pipe
    // alone, once, and the lists from a file too.
    const std::vector<Shared> channels = process::foreign_command() != nullptr
                                             ? std::vector{Shared::file}
                                             : std::vector{Shared::file, Shared::pipe};
    for (const auto& [text, turns] : inputs) {
        for (const Shared shared : channels) {
            for (const std::string line_end : {"\n", "\r\n"}) {
                const bool once = line_end == "\n" && (shared == Shared::pipe || text == lists);
                if (valgrind() ? once : line_end == "\n" || text == lists) {
                    run_in_turn(shared, {text}, turns, line_end);
                }
                if (HasFatalFailure()) {
                    return; // a run that timed out: the rest would too
                }
            }
        }
    }
}

// However the bytes come through a pipe, a FIFO or a socket (see Shared):
// with pauses, inside a number and a refused word and after a last digit,
// each piece written once the run has looked at all before it and waits; more
// than a pipe holds, inside a list or after it, a small write first as a shell
// writes; from a writer or to a reader with O_NONBLOCK; a run stopped and
// continued while it waits, or left few descriptors (see Meanwhile). A word
// that the writer pauses in for over a second is taken as far as it was read
// from a pipe or a UNIX socket, and kept over TCP; a record used in part is
// taken whole.
TEST(Program, RunsInTurnShareAnInputFilledAsTheyRun)
{
    if (process::foreign_command() != nullptr) {
        GTEST_SKIP() << "a Unix pipe cannot be looked into under Wine";
    }
    const std::string large(200000, 'x');
    const std::string blanks(100000, ' ');
    const Turn x5{three_prompts, expected::number(1, 1) + expected::not_a_number("x5") + "\n", 1, "1 "};
    const Turn x5_again{two_prompts, "array-sort: count: " + expected::not_a_number("x5") + "\n", 1, "1 "};
    const Turn x5_taken{three_prompts, x5.err, 1, "1 x5"};
    const Turn x5_taken_then_7{expected::sorted("\t7"), "", 0, "1 x5\n1 7"};
    const Turn abcd{three_prompts, expected::number(2, 2) + expected::not_a_number("abcd") + "\n", 1, "2 1 "};
    const std::string sorted_5_6 = expected::sorted("\t5\t6");
    const std::string sorted_8_9 = expected::sorted("\t8\t9");
    const std::string too_long = "array-sort: read error: Message too long\n";
    const std::string blanks_to_the_end(65532, ' '); // of a look, after "1 5\n"
    const std::string a_record_of_64_kib(65536, ' ');
    const std::string blanks_to_4096 = "1" + std::string(4094, ' '); // then a word across the 4096th byte
    const Turn two_lists_first{expected::sorted("\t1\t2"), "", 0, "2 1 2"};
    const Turn two_lists_second{expected::sorted("\t3\t4"), "", 0, "2 1 2\n2 4 3"};
    const std::string zeros(100000, '0');
    struct Row {
        Shared shared;
        std::vector<std::string> pieces;
        std::vector<Turn> turns;
        Meanwhile meanwhile = Meanwhile::nothing;
    };
    const std::vector<Row> rows = {
        {Shared::pipe,
         {"3 1 1", "2 3", "\n2 5 4\n"},
         {{expected::sorted("\t1\t3\t12"), "", 0, "3 1 12 3"},
          {expected::sorted("\t4\t5"), "", 0, "3 1 12 3\n2 5 4"}}},
        {Shared::pipe, {"1 x", "5\n1 7\n"}, {x5, x5_again}},
        {Shared::pipe, {"1", " 7\n"}, {{expected::sorted("\t7"), "", 0, "1 7"}}},
        {Shared::pipe, {"2 1", " 2\n2 4 3\n"}, {two_lists_first, two_lists_second}, Meanwhile::stop},
        {Shared::pipe, {"2 1", blanks, "2\n"}, {{expected::sorted("\t1\t2"), "", 0, "2 1" + blanks + "2"}}},
        {Shared::pipe, {"1 5\n" + large}, {{expected::sorted("\t5"), "", 0, "1 5"}}},
        {Shared::pipe,
         {"1\n" + zeros + "2147483648\n"},
         {{three_prompts,
           expected::number(1, 1) + expected::quoted(std::string(32, '0') + "...", "too large") + "\n", 1,
           "1\n" + zeros + "2147483648"}}},
        {Shared::nonblocking_pipe, {"2 1 2\n2 4 3\n"}, {two_lists_first, two_lists_second}},
        {Shared::nonblocking_writer, {"1 5\n" + large}, {{expected::sorted("\t5"), "", 0, "1 5"}}},
        {Shared::fifo, {"2 1 2\n2 4 3\n"}, {two_lists_first, two_lists_second}},
        {Shared::socket, {"2 1 2\n2 4 3\n"}, {two_lists_first, two_lists_second}},
        {Shared::half_closed_socket, {"1 5"}, {{expected::sorted("\t5"), "", 0, "1 5"}}},
        {Shared::pipe, {"1 x", "5\n1 7\n"}, {x5_taken, x5_taken_then_7}, Meanwhile::pause},
        {Shared::pipe, {"1 x", "5\n1 7\n"}, {x5_taken, x5_taken_then_7}, Meanwhile::stops},
        {Shared::socket, {"1 x", "5\n1 7\n"}, {x5_taken, x5_taken_then_7}, Meanwhile::pause},
        {Shared::tcp, {"1 x", "5\n1 7\n"}, {x5, x5_again}, Meanwhile::pause},
        {Shared::pipe,
         {"", "2 1", " 2\n2 4 3\n"},
         {two_lists_first, two_lists_second},
         Meanwhile::no_more_descriptors},
        {Shared::socket, {"", "1 x", "5\n1 7\n"}, {x5, x5_again}, Meanwhile::no_more_descriptors},
        {Shared::socket, {"", "1 x", "5"}, {x5}, Meanwhile::no_more_descriptors}, // its writer gone: by poll
        {Shared::pipe,
         {"2 6 5\n1 7\n"},
         {{sorted_5_6, "", 0, "2 6 5\n1 7\n"}},
         Meanwhile::few_descriptors_from_start},
        {Shared::packet_pipe,
         {"2 5| 6 |2 9| 8\n"},
         {{sorted_5_6, "", 0, "2 5 6"}, {sorted_8_9, "", 0, "2 5 6 2 9 8"}}},
        {Shared::packet_pipe, {"2 1| ab", "cd |5\n"}, {abcd}},
        {Shared::record_socket,
         {"2 5| 6 |2 9| 8\n"},
         {{sorted_5_6, "", 0, "2 5 6"}, {sorted_8_9, "", 0, "2 5 6 2 9 8\n"}}},
        {Shared::record_socket,
         {"", "1 ||5\n|2 ||6 7\n"},
         {{expected::sorted("\t5"), "", 0, "1 5"}, {expected::sorted("\t6\t7"), "", 0, "1 5\n2 6 7\n"}}},
        {Shared::record_socket, {"1 |5", ""}, {{expected::sorted("\t5"), "", 0, "1 5"}}, Meanwhile::steal},
        {Shared::record_socket,
         {"1 5\n|" + std::string(65537, ' ')},
         {{expected::sorted("\t5"), "", 0, "1 5\n"}, {two_prompts, too_long, 1, "1 5\n"}}},
        {Shared::record_socket,
         {"1 5\n|" + blanks_to_the_end + "|7"},
         {{expected::sorted("\t5"), "", 0, "1 5\n"}}},
        {Shared::record_socket, {"1 5|7" + std::string(65537, ' ')}, {{three_prompts, too_long, 1, "1 5"}}},
        {Shared::record_socket,
         {a_record_of_64_kib + "|1 7\n"},
         {{expected::sorted("\t7"), "", 0, a_record_of_64_kib + "1 7\n"}}},
        {Shared::record_socket, {"1", " 5\n"}, {{expected::sorted("\t5"), "", 0, "1 5\n"}}},
        {Shared::socket, {"1 5\n" + large}, {{expected::sorted("\t5"), "", 0, "1 5"}}},
        {Shared::tcp, {"", "1 x", "5\n1 7\n"}, {x5, x5_again}, Meanwhile::no_more_descriptors},
        {Shared::one_page_pipe, {blanks_to_4096 + "x5\n1 7\n"}, {{three_prompts, x5.err, 1, blanks_to_4096}}},
        {Shared::one_page_pipe, {"2 1 a", "b", "c", "d 5\n"}, {abcd}},
        {Shared::datagram_socket,
         {"2 5| 6 |2 9| 8\n"},
         {{sorted_5_6, "", 0, "2 5 6"}, {sorted_8_9, "", 0, "2 5 6 2 9 8\n"}}},
        {Shared::record_socket,
         {"2 1 123456", "7\n"},
         {{expected::sorted("\t1\t1234567"), "", 0, "2 1 1234567\n"}}},
        {Shared::record_socket,
         {"1" + std::string(65000, ' ') + "|" + std::string(2000, ' ') + "7\n"},
         {{expected::sorted("\t7"), "", 0, "1" + std::string(67000, ' ') + "7\n"}}},
        {Shared::tcp, {"1 5"}, {{expected::sorted("\t5"), "", 0, "1 5"}}},
        {Shared::small_buffer_socket, {"1 1234567\n"}, {{expected::sorted("\t1234567"), "", 0, "1 1234567"}}},
        {Shared::credentials_socket, {"2", " 1 ab", "cd 5\n"}, {abcd}},
        {Shared::half_closed_socket, {"2 5", " 6 1\n"}, {{sorted_5_6, "", 0, "2 5 6"}}},
        {Shared::half_closed_socket, {"1 5\n7"}, {{expected::sorted("\t5"), "", 0, "1 5"}}},
        {Shared::record_socket, {"3 1 2", " 3\n"}, {{expected::sorted("\t1\t2\t3"), "", 0, "3 1 2 3\n"}}},
    };
    for (const Row& row : rows) {
        if (valgrind() && row.pieces.size() > 1) {
            continue; // a row that only waits: a second a run under valgrind
        }
        if ((valgrind() || sanitized()) && row.meanwhile == Meanwhile::few_descriptors_from_start) {
            continue; // too few for valgrind or a sanitizer's runtime
        }
        run_in_turn(row.shared, row.pieces, row.turns, "\n", row.meanwhile);
        if (HasFatalFailure()) {
            return; // a run that timed out: the rest would too
        }
    }
}

// Answers each prompt only after it has arrived: a program that did not flush
// its prompts before reading would leave this waiting until the timeout.
TEST(Program, PromptsArriveBeforeEachRead)
{
    Child child = start(Stdin::pipe, Stdout::pipe);
    std::string out;
    read_until(child.out, out, two_prompts);
    EXPECT_EQ(out, two_prompts);
    send(child, "4\n");
    read_until(child.out, out, three_prompts);
    EXPECT_EQ(out, three_prompts);
    send(child, "7 -3\n");
    send(child, "7\n0\n");
    expect(finish(child, out), {"answers after each prompt", "", example_output, "", 0});
}

} // namespace
