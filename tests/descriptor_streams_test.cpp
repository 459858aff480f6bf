// The layer over the descriptors, in process, through scripted system calls:
// writes that take part of a block, reads and writes interrupted or not ready
// yet, waits that fail, and the cause of the first failure kept for the
// report. The process tests show the same layer on real descriptors.

#include "descriptor_streams.hpp"
#include "expected_output.hpp"
#include "run.hpp"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <istream>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

// One scripted answer: at most `bytes` bytes done, or with a `cause`, a
// failure with that errno.
struct Answer {
    std::ptrdiff_t bytes = 0;
    int cause = 0;
};
using Answers = std::deque<Answer>;

// A pipe as Linux keeps one, and its writer, who writes only while the run
// waits (in a wait, a poll, or a look or read of the pipe empty): each time,
// as much of its write under way as room allows, or else of its next. A
// write joins the last buffer where all of it fits within its page, else
// fills buffers of its own, a page each; a splice (as pv writes) takes a
// buffer however small. A write that finds the pipe full wakes no wait
// unless the pipe was empty. A take frees the buffers it empties; a look
// copies at most `reach` buffers, as many as the program's own pipe holds.
constexpr std::size_t page = 4096;
constexpr std::size_t pipe_buffers = 16; // a pipe's by default
struct Pipe {
    std::deque<std::size_t> writes{}; // their sizes in turn; none: the input in one
    bool splice = false;
    std::size_t buffers = pipe_buffers;
    std::size_t reach = pipe_buffers;
    std::size_t begun = 0;                         // of the first write, written
    std::deque<std::array<std::size_t, 2>> ring{}; // each buffer's start in its page, and its size
};

std::size_t held(const Pipe& p, std::size_t buffers = SIZE_MAX)
{
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < std::min(buffers, p.ring.size()); ++i) {
        bytes += p.ring[i][1];
    }
    return bytes;
}

// Returns whether the writer wrote.
bool write_on(Pipe& p)
{
    const std::size_t before = held(p);
    if (!p.writes.empty()) {
        for (const std::size_t size = p.writes.front(); p.begun < size;) {
            const std::size_t left = size - p.begun;
            const bool joins = !p.splice && p.begun == 0 && !p.ring.empty() &&
                               p.ring.back()[0] + p.ring.back()[1] + left <= page;
            if (!joins && p.ring.size() == p.buffers) {
                return held(p) > before; // no room
            }
            const std::size_t part = joins || p.splice ? left : std::min(left, page);
            joins ? void(p.ring.back()[1] += part) : p.ring.push_back({0, part});
            p.begun += part;
        }
        p.writes.pop_front();
        p.begun = 0;
    }
    return held(p) > before;
}

void take_from(Pipe& p, std::size_t n)
{
    for (; n > 0 && p.ring.front()[1] <= n; p.ring.pop_front()) {
        n -= p.ring.front()[1];
    }
    if (n > 0) {
        p.ring.front()[0] += n;
        p.ring.front()[1] -= n;
    }
}

// What the calls answer, in turn for each kind of call; once a kind's answers
// run out, its calls do all they are asked, and from a pipe all that its
// writer allows. The reads take `input` from `offset` on; a pipe's looks
// copy it and take nothing; only a file's seeks move it.
struct Script {
    std::string input;
    Answers reads{};
    Answers writes{};
    Answers polls{};
    Answers looks{};
    Answers waits{}; // their failures only
    Answers helds{}; // their failures only
    Pipe pipe{};
    bool piped = false;
    std::size_t offset = 0;
    int idle = 0;   // calls in a row that found the descriptor not ready
    int paused = 0; // milliseconds of waits in a row that ran out
    int slices = 0; // and how many they were
};

// How long a word held is waited for before it is taken, and the most of one
// that the run holds while it waits: a sign, 33 zeros, digits.
constexpr int a_second = 1000;
constexpr std::size_t a_word = 64;

Script& script()
{
    static Script the_script;
    return the_script;
}

// What the writes took, by descriptor; at 0, what a terminal that standard
// output and error share shows: both, in the order written.
std::array<std::string, 3>& written()
{
    static std::array<std::string, 3> the_bytes;
    return the_bytes;
}

// Takes the next answer of `answers` for a call asked to do `size`; returns
// -1 with errno set for a failure, otherwise how much the call does. Counts
// the calls in a row that found the descriptor not ready.
std::ptrdiff_t answer(Answers& answers, std::size_t size)
{
    Script& s = script();
    auto done = static_cast<std::ptrdiff_t>(size);
    if (&answers != &s.polls) {
        s.idle = answers.empty() || answers.front().cause == 0 ? 0 : s.idle;
    }
    if (!answers.empty()) {
        const Answer a = answers.front();
        answers.pop_front();
        s.idle += a.cause == EAGAIN ? 1 : 0;
        if (a.cause != 0) {
            errno = a.cause;
            return -1;
        }
        done = std::min(done, a.bytes);
    }
    return done;
}

std::ptrdiff_t scripted_read(int fd, char* data, std::size_t size)
{
    if (fd != 0) { // standard output and error are not for reading
        errno = EBADF;
        return -1;
    }
    Script& s = script();
    if (s.piped && held(s.pipe) == 0) {
        write_on(s.pipe);
    }
    EXPECT_TRUE(s.paused == 0 || s.paused == a_second) << "a word held is taken after a second of waits";
    s.paused = 0;
    const std::ptrdiff_t n =
        answer(s.reads, std::min(size, s.piped ? held(s.pipe) : s.input.size() - s.offset));
    if (n > 0) {
        s.offset += s.input.copy(data, static_cast<std::size_t>(n), s.offset);
        take_from(s.pipe, s.piped ? static_cast<std::size_t>(n) : 0);
    }
    return n;
}

std::ptrdiff_t scripted_write(int fd, const char* data, std::size_t size)
{
    const std::ptrdiff_t n = answer(script().writes, size);
    if (n > 0) {
        written().at(static_cast<std::size_t>(fd)).append(data, static_cast<std::size_t>(n));
        written()[0].append(data, static_cast<std::size_t>(n));
    }
    return n;
}

int scripted_poll(int fd, bool output, int idle)
{
    Script& s = script();
    EXPECT_EQ(output, fd != 0) << "standard input is waited on for reading, the others for writing";
    EXPECT_EQ(idle + 1, s.idle) << "the polls in a row are counted";
    write_on(s.pipe);
    return answer(s.polls, 1) < 0 ? -1 : 0; // 0: as Windows' poll, which only sleeps
}

std::ptrdiff_t scripted_look(int /*fd*/, char* data, std::size_t size)
{
    Script& s = script();
    if (held(s.pipe) == 0) {
        write_on(s.pipe);
    }
    s.paused = 0;
    const std::ptrdiff_t n = answer(s.looks, std::min(size, held(s.pipe, s.pipe.reach)));
    if (n > 0) {
        s.input.copy(data, static_cast<std::size_t>(n), s.offset);
    }
    return n;
}

std::ptrdiff_t scripted_held(int /*fd*/)
{
    Script& s = script();
    return answer(s.helds, 1) < 0 ? -1 : static_cast<std::ptrdiff_t>(held(s.pipe));
}

// A wait that no write can end fails the row: the writer waits for room and
// the run for bytes. One with a limit runs out.
int scripted_wait(int /*fd*/, int limit)
{
    Script& s = script();
    const std::string_view holds = std::string_view(s.input).substr(s.offset, held(s.pipe));
    EXPECT_TRUE(holds.size() <= a_word && holds.find_first_of(" \n") == std::string_view::npos)
        << "the run waits holding part of one word alone";
    if (answer(s.waits, 1) < 0) {
        return -1;
    }
    if (write_on(s.pipe) && (s.pipe.begun == 0 || holds.empty())) {
        s.paused = 0;
        return 0;
    }
    if (s.pipe.writes.empty()) {
        return 1; // the writer has gone
    }
    EXPECT_GE(limit, 0) << "the run waits for bytes while its writer waits for room";
    s.slices = s.paused == 0 ? 1 : s.slices + 1;
    s.paused += limit;
    EXPECT_LE(s.paused, a_second) << "a word held is waited for a second in all";
    EXPECT_LE(s.slices, 9) << "in slices that double";
    errno = limit < 0 ? EDEADLK : ETIMEDOUT;
    return -1;
}

// What standard input is: a pipe, a file (which alone can seek), a Unix
// terminal, or a Windows console, where a line that begins with Ctrl-Z ends
// the input, shared with cmd or of the program's own (double-clicked). The
// pipe's and the file's system would make Ctrl-Z end a console's input too,
// and its console is the program's own: a double-clicked program whose input
// was redirected.
enum class Input { pipe, file, terminal, console, own_console };

// A seek on a file moves its offset within the input, else it fails.
std::int64_t scripted_seek(int /*fd*/, std::int64_t offset)
{
    const std::int64_t to = static_cast<std::int64_t>(script().offset) + offset;
    if (to < 0 || to > std::ssize(script().input)) {
        errno = EINVAL;
        return -1;
    }
    script().offset = static_cast<std::size_t>(to);
    return to;
}

// Calls that follow `s`, afresh.
array_sort::SystemCalls scripted(const Script& s, Input input)
{
    script() = s;
    script().piped = input == Input::pipe;
    if (script().piped && s.pipe.writes.empty() && !s.input.empty()) {
        script().pipe.writes = {s.input.size()};
    }
    written() = {};
    const auto seek_fails = +[](int /*fd*/, std::int64_t /*offset*/) -> std::int64_t {
        errno = ESPIPE; // as on a pipe or a terminal
        return -1;
    };
    const auto look_fails = +[](int /*fd*/, char* /*data*/, std::size_t /*size*/) -> std::ptrdiff_t {
        errno = ESPIPE; // as on a file or a terminal
        return -1;
    };
    const bool plain = input == Input::pipe || input == Input::file;
    const auto terminal = plain ? +[](int /*fd*/) { return false; } : +[](int /*fd*/) { return true; };
    const auto processes = input == Input::console    ? +[] { return 3; } // cmd /c and its console host
                           : input == Input::terminal ? +[] { return 0; }
                                                      : +[] { return 1; };
    return {scripted_read,
            scripted_write,
            input == Input::pipe ? scripted_look : look_fails,
            scripted_held,
            scripted_wait,
            scripted_poll,
            input == Input::file ? scripted_seek : seek_fails,
            terminal,
            processes,
            input != Input::terminal};
}

// Binds fresh streams to calls that follow `s`.
void bind(std::istream& in, std::ostream& out, std::ostream& err, const Script& s, Input input = Input::pipe)
{
    array_sort::bind_standard_streams(in, out, err, scripted(s, input));
}

// What one run gives: standard output, its status, the causes kept, and
// standard error.
struct Outcome {
    std::string out;
    int status = 0;
    int read_error = 0;
    int write_error = 0;
    std::string err{};
    std::string screen{}; // when given, both in the order written
};

struct Row {
    const char* name;
    Script script;
    Outcome expected;
    Input input = Input::pipe;
    const char* unread = nullptr; // when given, the input that no read took
};

// Compares what only some rows give: the input that no read took, and the
// two streams in the order written.
void expect_if_given(const Row& row)
{
    if (row.unread != nullptr) {
        EXPECT_EQ(script().input.substr(script().offset), row.unread) << row.name;
    }
    if (!row.expected.screen.empty()) {
        EXPECT_EQ(written()[0], row.expected.screen) << row.name;
    }
}

// Runs the entry routine's steps over the scripted calls, and compares the
// outcome.
void expect_run(const Row& row)
{
    const int status = array_sort::run(scripted(row.script, row.input));
    ASSERT_EQ(array_sort::input_is_terminal(), row.input != Input::pipe && row.input != Input::file);
    expect_if_given(row);
    EXPECT_EQ(written()[1], row.expected.out) << row.name;
    EXPECT_EQ(written()[2], row.expected.err) << row.name;
    EXPECT_EQ(status, row.expected.status) << row.name;
    EXPECT_EQ(array_sort::read_error(), row.expected.read_error) << row.name;
    EXPECT_EQ(array_sort::write_error(), row.expected.write_error) << row.name;
}

TEST(DescriptorStreams, Table)
{
    const std::string example = "4\n7 -3 7 0\n";
    const std::string sorted = expected::sorted("\t-3\t0\t7\t7");
    // The entry routine's report of a failed read or write, in the system's
    // words. (The table runs in one thread.)
    const auto failed = [](const char* what, int cause) {
        std::string line = "array-sort: ";
        // NOLINTNEXTLINE(concurrency-mt-unsafe)
        return line.append(what).append(" error: ").append(std::strerror(cause)).append("\n");
    };
    const auto read_failed = [&failed](int cause) { return failed("read", cause); };
    const auto write_failed = [&failed](int cause) { return failed("write", cause); };
    // The one number of the list refused at a terminal, then the end of the input.
    const auto refused = [](const std::string& word) {
        return expected::number(1, 1) + expected::not_a_number(word) + expected::again +
               expected::number(1, 1) + "input ended\n";
    };
    // A word three blocks long, beyond the layer's second block.
    const std::string long_word = std::string(9000, '0') + "2147483648";
    const std::string long_word_left = long_word + "\n";
    const auto number_51 = [](const std::string& quoted) { return expected::number_51 + quoted + "\n"; };
    const std::string left = "array-sort: not taken, after the last number: \"9\"\n";
    const std::string press_enter = "Press Enter to close this window.\n";
    // The most of a pipe that a look copies; a word across its end.
    constexpr std::size_t look_ahead = 65536;
    std::string word_at_the_end(look_ahead - 2, ' ');
    word_at_the_end.front() = '1';
    word_at_the_end += "x5yz\n1 7\n";
    // The lists of a pipe's writer: blanks after a small first write; a
    // word a byte a write, and what follows it in one.
    const std::string blanks(100000, ' ');
    const std::string x5_blanks = "x5" + blanks;
    const std::string zeros33(33, '0');
    const std::string zeros64k(look_ahead, '0');
    const std::string zeros33_x = zeros33 + "x\n";
    const std::string x20(20, 'x');
    const std::string after_x20 = "\n1 7\n";
    std::deque<std::size_t> bytewise(x20.size(), 1);
    bytewise.push_front(2);
    bytewise.push_back(after_x20.size());
    const Outcome x20_refused{expected::three_prompts, 1, 0, 0,
                              expected::number(1, 1) + expected::not_a_number(x20) + "\n"};
    const Answer eintr{0, EINTR};
    const Answer eagain{0, EAGAIN};
    const Answers third_fails = {{99}, {99}, {0, EIO}}; // two prompts written, the third fails
    const Outcome prompts_eio{expected::two_prompts, 1, 0, EIO, write_failed(EIO)};
    const std::vector<Row> rows = {
        {"writes that take part of the block", {example, {}, {{3}, {5}, {1}, {0}, {7}}}, {sorted}},
        {"read interrupted", {example, {eintr}}, {sorted}, Input::file},
        {"read not ready, wait interrupted", {example, {eagain, eagain}, {}, {eintr}}, {sorted}, Input::file},
        {"look interrupted", {example, {}, {}, {}, {eintr}}, {sorted}},
        {"write interrupted", {example, {}, {eintr}}, {sorted}},
        {"write not ready, wait interrupted", {example, {}, {{4}, eagain, eagain}, {eintr}}, {sorted}},
        {"read fails",
         {example, {{0, ECONNRESET}}},
         {expected::two_prompts, 1, ECONNRESET, 0, read_failed(ECONNRESET)},
         Input::file},
        {"look fails after the last digit of a number",
         {example, {}, {}, {}, {{4}, {0, EIO}}},
         {expected::three_prompts, 1, EIO, 0, read_failed(EIO)}},
        {"wait to look fails",
         {example, {}, {}, {{0, ENOMEM}}, {eagain}},
         {expected::two_prompts, 1, ENOMEM, 0, read_failed(ENOMEM)}},
        // A refused word is looked at no further than its message needs: 33
        // bytes.
        {"no look after a refused word's 33rd byte",
         {std::string(34, 'x'), {}, {}, {}, {{33}, {0, EIO}}},
         {expected::two_prompts, 1, 0, 0,
          "array-sort: count: " + expected::not_a_number(std::string(32, 'x') + "...") + "\n"}},
        {"nor after a number's, out of range",
         {std::string(34, '9'), {}, {}, {}, {{33}, {0, EIO}}},
         {expected::two_prompts, 1, 0, 0,
          "array-sort: count: " + expected::quoted(std::string(32, '9') + "...", "too large") + "\n"}},
        {"wait to write fails",
         {example, {}, {eagain}, {{0, ENOMEM}}},
         {"", 1, 0, ENOMEM, write_failed(ENOMEM)}},
        {"the first write error is kept", {example, {}, {{0, EIO}, {0, ENOSPC}}}, {"", 1, 0, EIO}},
        {"prompt fails: no read made",
         {"1 7", {{0, EIO}}, {{0, ENOSPC}}},
         {"", 1, 0, ENOSPC, write_failed(ENOSPC)},
         Input::file},
        {"numbers prompt fails: a pipe", {" 1 7", {}, third_fails}, prompts_eio, Input::pipe, "1 7"},
        {"the same at a terminal", {"1\n7\n", {{2}}, third_fails}, prompts_eio, Input::terminal, "7\n"},
        {"and nothing said of the line's rest", {"1 7 9\n", {}, third_fails}, prompts_eio, Input::terminal},
        {"second prompt fails at a terminal: no line read",
         {"1\n7\n", {{2}}, {{99}, {0, EIO}}},
         {expected::two_prompts.substr(0, expected::two_prompts.find('\n') + 1), 1, 0, EIO,
          write_failed(EIO)},
         Input::terminal,
         "1\n7\n"},
        {"numbers prompt fails after a count of 0 and a mark",
         {"0\xef\xbb\xbf", {}, third_fails},
         prompts_eio,
         Input::pipe,
         "0\xef\xbb\xbf"},
        {"the list's last write fails",
         {"1 7", {}, {{99}, {99}, {99}, {0, EIO}}},
         {expected::three_prompts, 1, 0, EIO, write_failed(EIO)}},
        // Ctrl-D twice after "1 2" at a terminal: the line ends, and so does
        // the input, though the person types on. The report starts on a line
        // of its own.
        {"nothing is read after the end",
         {"3\n1 2\n5\n", {{2}, {3}, {0}}},
         {expected::three_prompts, 1, 0, 0, "\narray-sort: number 3 of 3: input ended\n"},
         Input::terminal},
        {"the numbers prompt on the screen before what it left",
         {"1 7 9\n"},
         {expected::sorted("\t7"), 0, 0, 0, left,
          expected::three_prompts + left + expected::sorted("\t7").substr(expected::three_prompts.size())},
         Input::terminal},
        {"read fails at a terminal",
         {example, {{0, EIO}}},
         {expected::two_prompts, 1, EIO, 0, read_failed(EIO)},
         Input::terminal},
        {"read fails inside a line",
         {"4\n1 2", {{5}, {0, EIO}}},
         {expected::three_prompts, 1, EIO, 0, std::string("\n").append(read_failed(EIO))},
         Input::terminal},
        {"read fails inside the line that completes the list",
         {"2\n1 2", {{2}, {3}, {0, EIO}}},
         {expected::three_prompts, 1, EIO, 0, std::string("\n").append(read_failed(EIO))},
         Input::terminal},
        // A console gives a line a read; one that begins with Ctrl-Z ends the input.
        {"console line that begins with Ctrl-Z",
         {"3\n1 2\n\x1a\r\n5\n", {{2}, {4}, {3}}},
         {expected::three_prompts, 1, 0, 0, expected::number(3, 3) + "input ended\n"},
         Input::console},
        {"Ctrl-Z inside a console line, after a read",
         {"1\n7\x1a\r\n", {{2}, {1}}},
         {expected::three_prompts, 1, 0, 0, refused("7^Z")},
         Input::console},
        {"Ctrl-Z at a Unix terminal",
         {"1\n\x1a\r\n", {{2}}},
         {expected::three_prompts, 1, 0, 0, refused("^Z")},
         Input::terminal},
        {"Ctrl-Z from a pipe",
         {"1\n\x1a\n", {{2}}},
         {expected::three_prompts, 1, 0, 0, expected::number(1, 1) + expected::not_a_number("^Z") + "\n"}},
        // From a file, a word refused is given back whole, however far back
        // its first byte lies: the next reader starts there. From a pipe it
        // is lost, but quoted all the same.
        {"a file: a word across the block's end given back",
         {expected::word_across_a_block("abcdef")},
         {expected::three_prompts, 1, 0, 0, number_51(expected::not_a_number("abcdef"))},
         Input::file,
         "abcdef 1 2\n"},
        {"a file: too large across the block's end",
         {expected::word_across_a_block("2147483648")},
         {expected::three_prompts, 1, 0, 0, number_51(expected::quoted("2147483648", "too large"))},
         Input::file,
         "2147483648 1 2\n"},
        {"a pipe: a word across the block's end left whole",
         {expected::word_across_a_block("abcdef")},
         {expected::three_prompts, 1, 0, 0, number_51(expected::not_a_number("abcdef"))},
         Input::pipe,
         "abcdef 1 2\n"},
        // A pipe is looked into, and what the run used is all it takes: the
        // next reader meets the rest, as from a file.
        {"a pipe: what follows the list left",
         {"2 1 2 rest", {eagain}},
         {expected::sorted("\t1\t2")},
         Input::pipe,
         " rest"},
        {"a pipe: more than the buffer holds, a word's start kept",
         {"2 1" + std::string(look_ahead + 1, ' ') + "2 rest"},
         {expected::sorted("\t1\t2")},
         Input::pipe,
         " rest"},
        // What lies before a word is taken, in parts, and the writer has room
        // for more; the word is left whole, waited for where the writer
        // pauses inside it, but for a word whose bytes fill the pipe, or
        // lie beyond what a look reaches.
        {"a pipe: a word across the end of what a look copies",
         {word_at_the_end, {{1}}},
         {expected::three_prompts, 1, 0, 0, expected::number(1, 1) + expected::not_a_number("x5yz") + "\n"},
         Input::pipe,
         "x5yz\n1 7\n"},
        {"a pipe: nothing new, a wait, then the rest of a word",
         {.input = "1 x5\n1 7\n", .pipe = {.writes = {3, 6}}},
         {expected::three_prompts, 1, 0, 0, expected::number(1, 1) + expected::not_a_number("x5") + "\n"},
         Input::pipe,
         "x5\n1 7\n"},
        {"a pipe: the rest of a word in a write that fills the pipe and wakes no one",
         {.input = "1 x5" + blanks, .pipe = {.writes = {3, blanks.size() + 1}}},
         {expected::three_prompts, 1, 0, 0, expected::number(1, 1) + expected::not_a_number("x5") + "\n"},
         Input::pipe,
         x5_blanks.c_str()},
        {"a pipe: 33 zeros across the end of a look, kept",
         {.input = "1 " + zeros33 + "x\n", .pipe = {.writes = {2 + zeros33.size(), 2}}},
         {expected::three_prompts, 1, 0, 0,
          expected::number(1, 1) + expected::not_a_number(std::string(26, '0') + "...") + "\n"},
         Input::pipe,
         zeros33_x.c_str()},
        {"a pipe: 64 KiB of zeros inside a number",
         {.input = "2 1 " + zeros64k + "2\n", .pipe = {.writes = {4, zeros64k.size(), 2}}},
         {expected::sorted("\t1\t2")},
         Input::pipe,
         "\n"},
        {"a pipe: a small first write, then 100 KB of blanks",
         {.input = "2 1" + blanks + "2\n", .pipe = {.writes = {3, blanks.size(), 2}}},
         {expected::sorted("\t1\t2")},
         Input::pipe,
         "\n"},
        {"a pipe of two buffers: the same",
         {.input = "2 1" + blanks + "2\n",
          .pipe = {.writes = {3, blanks.size(), 2}, .buffers = 2, .reach = 2}},
         {expected::sorted("\t1\t2")},
         Input::pipe,
         "\n"},
        {"a pipe enlarged, with more buffers than a look reaches: the same",
         {.input = "2 1" + blanks + "2\n", .pipe = {.writes = {3, blanks.size(), 2}, .buffers = 256}},
         {expected::sorted("\t1\t2")},
         Input::pipe,
         "\n"},
        {"a pipe: a word spliced a byte a buffer, as pv does, taken after a second",
         {.input = "1 " + x20 + after_x20, .pipe = {.writes = bytewise, .splice = true}},
         x20_refused,
         Input::pipe,
         after_x20.c_str()},
        {"a pipe enlarged: the same word taken once a look cannot reach its end",
         {.input = "1 " + x20 + after_x20, .pipe = {.writes = bytewise, .splice = true, .buffers = 256}},
         x20_refused,
         Input::pipe,
         after_x20.c_str()},
        {"what a pipe holds cannot be counted: it is read",
         {.input = "1 x5\n1 7\n", .helds = {{0, EINVAL}}, .pipe = {.writes = {3, 6}}},
         {expected::three_prompts, 1, 0, 0, expected::number(1, 1) + expected::not_a_number("x5") + "\n"},
         Input::pipe,
         ""},
        {"a pipe whose writer has gone inside a word",
         {"1 x5"},
         {expected::three_prompts, 1, 0, 0, expected::number(1, 1) + expected::not_a_number("x5") + "\n"},
         Input::pipe,
         "x5"},
        {"a pipe that cannot be waited on: what was used is taken",
         {.input = "1 x5\n1 7\n", .waits = {{0, ESPIPE}}, .pipe = {.writes = {3, 6}}},
         {expected::three_prompts, 1, 0, 0, expected::number(1, 1) + expected::not_a_number("x5") + "\n"},
         Input::pipe,
         "\n1 7\n"},
        {"a wait that fails: what was used is left",
         {"1 x", {}, {}, {}, {}, {{0, ECONNRESET}}},
         {expected::three_prompts, 1, ECONNRESET, 0, read_failed(ECONNRESET)},
         Input::pipe,
         "x"},
        {"a pipe that cannot be looked into is read",
         {"2 1 2 rest", {}, {}, {}, {{0, EINVAL}}},
         {expected::sorted("\t1\t2")},
         Input::pipe,
         ""},
        {"taking what was used fails",
         {"1 7 rest", {{0, EIO}}},
         {expected::sorted("\t7"), 1, EIO, 0, read_failed(EIO)},
         Input::pipe,
         "1 7 rest"},
        {"what was used was taken by another",
         {"1 7 rest", {{0}, {0, EIO}}},
         {expected::sorted("\t7")},
         Input::pipe},
        {"a file: a word three blocks long given back",
         {"1\n" + long_word + "\n"},
         {expected::three_prompts, 1, 0, 0,
          expected::number(1, 1) + expected::quoted(std::string(32, '0') + "...", "too large") + "\n"},
         Input::file,
         long_word_left.c_str()},
        {"a file read in parts: a word given back",
         {"3\n1 x 2\n", {{3}, {2}}},
         {expected::three_prompts, 1, 0, 0, expected::number(2, 3) + expected::not_a_number("x") + "\n"},
         Input::file,
         "x 2\n"},
        {"a file: what follows the list given back",
         {"2 1 2 rest"},
         {expected::sorted("\t1\t2")},
         Input::file,
         " rest"},
        {"a file: its last byte given back", {"1 5\n"}, {expected::sorted("\t5")}, Input::file, "\n"},
        // A console of the program's own (double-clicked) is held open after
        // the run until Enter, whatever ended it; the status is the run's.
        {"own console: the list, then Enter",
         {"4\r\n7 -3 7 0\r\n \r\nleft", {{3}, {10}, {1}, {2}}},
         {sorted, 0, 0, 0, press_enter},
         Input::own_console,
         "left"},
        {"own console: Ctrl-Z as the first line, then Enter",
         {"\x1a\r\n\r\nleft", {{3}, {2}}},
         {expected::two_prompts, 1, 0, 0, "array-sort: count: input ended\n" + press_enter},
         Input::own_console,
         "left"},
        {"own console ends while held",
         {"0\r\n", {{3}, {0}}},
         {expected::sorted(""), 0, 0, 0, press_enter},
         Input::own_console},
        {"own console fails while held",
         {"0\r\n\r\n", {{3}, {0, EIO}}},
         {expected::sorted(""), 0, 0, 0, press_enter},
         Input::own_console,
         "\r\n"},
        {"own console: the write error before Enter is asked for",
         {"\r\n", {}, {{0, EIO}}},
         {"", 1, 0, EIO, write_failed(EIO) + press_enter},
         Input::own_console},
    };
    for (const auto& row : rows) {
        expect_run(row);
    }
}

// The input moves back from where it is read: a file's to a byte in the
// block read or before it, its offset the new position; a pipe's to a byte
// looked at, the position counted from the first byte it holds. A move from
// the start, or past what was read, fails and moves nothing.
TEST(DescriptorStreams, MovesBack)
{
    const std::streampos failed(std::streamoff(-1));
    for (const Input input : {Input::file, Input::pipe}) {
        std::istream in(nullptr);
        std::ostream out(nullptr);
        std::ostream err(nullptr);
        bind(in, out, err, {"1 7 9"}, input);
        in.ignore(3);
        std::streambuf& buffer = *in.rdbuf();
        const std::vector<std::streampos> moved = {
            buffer.pubseekoff(0, std::ios_base::beg),
            buffer.pubseekoff(3, std::ios_base::cur), // past the end
            buffer.pubseekoff(2, std::ios_base::cur), // to the end
            buffer.pubseekoff(-5, std::ios_base::cur),
        };
        EXPECT_EQ(moved, (std::vector<std::streampos>{failed, failed, 5, 0}));
        EXPECT_EQ(in.get(), '1');
    }
}

// Where the system cannot wait (Windows), a poll sleeps 1 ms after a look
// that found nothing, twice as long after each more in a row, up to 50 ms
// however many.
TEST(DescriptorStreams, SleepsLongerTheLongerNothingComes)
{
    const std::vector<int> idle = {0, 1, 2, 5, 6, 7, 63, 64};
    std::vector<int> slept(idle.size());
    std::transform(idle.begin(), idle.end(), slept.begin(), array_sort::idle_sleep);
    EXPECT_EQ(slept, (std::vector<int>{1, 2, 4, 32, 50, 50, 50, 50}));
}

#ifndef _WIN32
// The system's poll returns once the descriptor is ready, however many
// waits came before it.
TEST(DescriptorStreams, SystemPollWaitsUntilReady)
{
    std::array<int, 2> ends{};
    ASSERT_EQ(pipe(ends.data()), 0);
    const auto late = std::chrono::milliseconds(200);
    std::thread writer([&ends, late] {
        std::this_thread::sleep_for(late);
        EXPECT_EQ(write(ends[1], "1", 1), 1);
    });
    EXPECT_EQ(array_sort::system_calls().poll(ends[0], false, 64), 1);
    writer.join();
    close(ends[0]);
    close(ends[1]);
}
#endif

// Output longer than the layer's block goes out whole, in order, a part of
// a block at a time; after a failed write the stream goes bad.
TEST(DescriptorStreams, OutputLongerThanABlock)
{
    constexpr int numbers = 2000;
    constexpr std::ptrdiff_t part = 1000;
    std::string text;
    for (int i = 0; i < numbers; ++i) {
        text += std::to_string(i) + ' ';
    }
    for (const auto& [first_write, taken, cause] :
         {std::tuple{Answer{part}, text, 0}, {Answer{0, EIO}, "", EIO}}) {
        std::istream in(nullptr);
        std::ostream out(nullptr);
        std::ostream err(nullptr);
        bind(in, out, err, {"", {}, {first_write}});
        out << text << std::flush;
        EXPECT_EQ(written()[1], taken);
        EXPECT_EQ(array_sort::write_error(), cause);
        EXPECT_EQ(out.bad(), cause != 0);
    }
}

} // namespace
