// The stream buffers are the program's own because neither standard library's
// file streams meet the descriptors as they come: a failed read throws
// (libstdc++) or looks like the end of the input (libc++), a descriptor that
// is not ready yet (O_NONBLOCK, set by whoever shares it) fails instead of
// being waited for, and input read ahead is kept from the next reader of a
// shared file.

#include "descriptor_streams.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <ios>
#include <istream>
#include <ostream>
#include <streambuf>
#include <string_view>

namespace array_sort {

namespace {

constexpr std::size_t block = 4096;
// The most of a pipe or a socket that one look copies: all that a look
// through the program's own pipe can reach on Linux, 16 buffers of a 4 KiB
// page, however many more bytes the input holds.
constexpr std::size_t look_ahead = 65536;
// The longest that the run waits for more of a word whose bytes, held, may
// keep a pipe's or a UNIX socket's writer from writing: a byte each in a
// buffer of its own (as splice writes them, or a packet) fill a pipe with 16
// bytes, and a UNIX socket charges its writer for each send until it is
// read. It waits in slices that double from the first, looking between them:
// a write that finds a pipe full wakes no one on Linux unless the pipe was
// empty.
constexpr int word_pause = 1000; // milliseconds
constexpr int first_slice = 10;
constexpr char ctrl_z = '\x1a';

// Whether a failed call only found the descriptor not ready (O_NONBLOCK).
bool not_ready(int cause)
{
#if EAGAIN == EWOULDBLOCK
    return cause == EAGAIN;
#else
    return cause == EAGAIN || cause == EWOULDBLOCK;
#endif
}

// Whether a look or a wait failed only because it cannot be made on the
// descriptor (a file, a terminal; a wait on Windows).
bool cannot(int cause)
{
    return cause == ESPIPE || cause == EINVAL;
}

// Runs `call`, a read, a look or a write on `fd`, until it gives an answer:
// again after a signal, and after waiting when the descriptor is not ready.
// Returns what the call returned; -1 leaves the cause in errno.
template <typename Call> std::ptrdiff_t when_ready(const SystemCalls& calls, int fd, bool output, Call call)
{
    constexpr int longest_idle = 64; // more lengthens no sleep
    for (int idle = 0;;) {
        const std::ptrdiff_t n = call();
        if (n >= 0) {
            return n;
        }
        if (errno == EINTR) {
            continue;
        }
        if (!not_ready(errno)) {
            return -1;
        }
        if (calls.poll(fd, output, idle) < 0 && errno != EINTR) {
            return -1;
        }
        idle = std::min(idle + 1, longest_idle);
    }
}

// Reads standard input. A pipe, a FIFO or a socket is looked into: the buffer
// holds the first bytes that it holds, none of them taken, and the bytes used
// are taken only where no move back can reach them (see look_further) or the
// run ends, so that the next reader meets the rest. What cannot be looked
// into (a file, a terminal) is read in blocks. The end of the input stays the
// end: nothing is read after it. A failed read or look also ends the input,
// marks the stream bad and keeps its cause. At a console whose Ctrl-Z ends
// the input, a line that begins with it ends the input too.
// NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): data_ is filled before it is read
class InputBuffer final : public std::streambuf {
  public:
    void bind(const SystemCalls& calls, int fd, std::istream& stream)
    {
        calls_ = &calls;
        fd_ = fd;
        stream_ = &stream;
        ended_ = false;
        error_ = 0;
        ctrl_z_ends_ = calls.ctrl_z_ends_terminal_input && calls.is_terminal(fd);
        line_start_ = true;
        looking_ = true;
        writer_gone_ = false;
        settled_ = 0;
        setg(data_.data(), data_.data(), data_.data());
    }

    [[nodiscard]] int error() const
    {
        return error_;
    }

    void give_back()
    {
        if (looking_ && error_ == 0) {
            take(used());
        } else if (!looking_ && egptr() > gptr()) {
            pubseekoff(0, std::ios_base::cur, std::ios_base::in);
        }
    }

  protected:
    // Marks where the dialogue is: nothing before is moved back to.
    int sync() override
    {
        settled_ = used();
        return 0;
    }

    // Moves the read position `off` bytes from where it is. Looking, to a
    // byte looked at and not taken. Reading, to a byte read already or not
    // yet, however far back: the descriptor's offset moves there and the
    // block read is dropped, so that the next reader of a shared file starts
    // there too; where the descriptor cannot seek (a terminal), nothing moves.
    // The end of the input stays the end.
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode /*which*/) override
    {
        if (dir != std::ios_base::cur) {
            return {off_type(-1)}; // the program only moves from where it reads
        }
        if (looking_) {
            const off_type to = static_cast<off_type>(used()) + off;
            if (to < 0 || to > egptr() - eback()) {
                return {off_type(-1)};
            }
            setg(data_.data(), data_.data() + to, egptr());
            return {to};
        }
        const std::int64_t at = calls_->seek(fd_, off - (egptr() - gptr()));
        if (at < 0) {
            return {off_type(-1)};
        }
        setg(eback(), egptr(), egptr());
        return {at};
    }

    // Called by the base class when the bytes at hand are used up.
    int_type underflow() override
    {
        if (!ended_ && looking_) {
            look_further();
        }
        if (!ended_ && !looking_) {
            read_block();
        }
        return gptr() == egptr() ? traits_type::eof() : traits_type::to_int_type(*gptr());
    }

  private:
    [[nodiscard]] std::size_t used() const
    {
        return static_cast<std::size_t>(gptr() - eback());
    }

    void fail(int cause)
    {
        ended_ = true;
        error_ = cause;
        stream_->setstate(std::ios_base::badbit);
    }

    // Looks until the input holds more than was looked at, or ends.
    //
    // The rule: bytes before the mark are never moved back to, so they are
    // taken before any look or wait, and the writer has room for more. The
    // dialogue marks where a word begins, and wherever it must look further
    // in white space or in leading zeros past 33 bytes; so the run holds at
    // most what it read of one word when it looks or waits.
    // Then:
    // - where it holds nothing, a look shows what comes (and waits for it
    //   as a read does), or finds the end;
    // - where the input holds more than was looked at, a look shows it;
    //   where the look cannot reach it (a pipe whose buffers outnumber the
    //   program's own pipe's), what was read of the word is taken too, and
    //   the look made again;
    // - where the input holds just what was looked at, part of a word, the
    //   run waits for more without taking it: on a pipe or a UNIX socket for
    //   at most a second in all (its writer may wait for the room that those
    //   bytes fill), after which they are taken; where it cannot wait
    //   (Windows), they are taken at once. Once the writer has gone, nothing
    //   more comes.
    // Where the input cannot be looked into, or what it holds counted, it is
    // read instead.
    void look_further()
    {
        int waited = 0; // milliseconds, in vain, for more of the word held
        for (;;) {
            take(settled_);
            if (ended_) {
                return; // a take failed, or the wait found the end
            }
            const auto looked = static_cast<std::size_t>(egptr() - eback());
            if (looked > 0) {
                const std::ptrdiff_t held = calls_->held(fd_);
                if (held < 0) {
                    read_instead();
                    return;
                }
                if (static_cast<std::size_t>(held) <= looked) {
                    wait_for_more(waited);
                    continue;
                }
            }
            const std::ptrdiff_t n = when_ready(
                *calls_, fd_, false, [this] { return calls_->look(fd_, data_.data(), data_.size()); });
            if (n < 0 && cannot(errno)) {
                read_instead();
                return;
            }
            if (n < 0) {
                fail(errno);
                return;
            }
            if (n == 0) {
                ended_ = true;
                return;
            }
            if (static_cast<std::size_t>(n) > looked) {
                setg(data_.data(), gptr(), data_.data() + n);
                return;
            }
            take(used()); // the look cannot reach what the input holds beyond it
        }
    }

    // Waits for more of a word held, as look_further says, a slice at a time.
    void wait_for_more(int& waited)
    {
        if (writer_gone_) {
            ended_ = true;
            return;
        }
        if (waited >= word_pause) {
            take(used());
            return;
        }
        const int slice = std::min(std::max(waited, first_slice), word_pause - waited);
        const int woke = calls_->wait_for_more(fd_, slice);
        if (woke < 0 && errno == ETIMEDOUT) {
            waited += slice;
        } else if (woke < 0 && cannot(errno)) {
            take(used());
        } else if (woke < 0) {
            fail(errno);
        }
        writer_gone_ = woke > 0;
    }

    // Reads what cannot be looked into, after the bytes looked at.
    void read_instead()
    {
        take(static_cast<std::size_t>(egptr() - eback()));
        looking_ = false;
    }

    // Takes the first `n` bytes looked at from the descriptor, which still
    // holds them; the rest stay looked at.
    void take(std::size_t n)
    {
        if (n == 0) {
            return;
        }
        const auto looked = static_cast<std::size_t>(egptr() - eback());
        const std::size_t at = used();
        std::copy(data_.begin() + static_cast<std::ptrdiff_t>(n),
                  data_.begin() + static_cast<std::ptrdiff_t>(looked), data_.begin());
        // Into the room left at the end.
        for (std::size_t taken = 0; taken < n;) {
            char* room = data_.data() + (looked - n + taken);
            const std::ptrdiff_t got =
                when_ready(*calls_, fd_, false, [&] { return calls_->read(fd_, room, n - taken); });
            if (got < 0) {
                fail(errno);
            }
            if (got <= 0) {
                break; // (0: the bytes looked at were taken by another reader)
            }
            taken += static_cast<std::size_t>(got);
        }
        setg(data_.data(), data_.data() + (at - n), data_.data() + (looked - n));
        settled_ -= std::min(settled_, n);
    }

    void read_block()
    {
        const std::ptrdiff_t n =
            when_ready(*calls_, fd_, false, [this] { return calls_->read(fd_, data_.data(), data_.size()); });
        if (n > 0 && !(ctrl_z_ends_ && line_start_ && data_.front() == ctrl_z)) {
            setg(data_.data(), data_.data(), data_.data() + n);
            line_start_ = std::string_view(data_.data(), static_cast<std::size_t>(n)).back() == '\n';
        } else if (n < 0) {
            fail(errno);
        } else {
            ended_ = true;
        }
    }

    const SystemCalls* calls_ = nullptr;
    int fd_ = -1;
    std::istream* stream_ = nullptr;
    bool ended_ = false;
    int error_ = 0;
    bool ctrl_z_ends_ = false; // at a console where Ctrl-Z ends the input
    bool line_start_ = true;   // the next byte read begins a line
    bool looking_ = true;      // the input is looked into, not read
    bool writer_gone_ = false; // so nothing new is the end
    std::size_t settled_ = 0;  // bytes looked at that are never moved back to
    // Not zeroed: the program's start would write 64 KiB, and touch its pages.
    std::array<char, look_ahead> data_;
};

// Writes a descriptor in blocks, on each flush and when the block is full,
// waiting while it is not ready so that nothing is lost. A failed write keeps
// its cause and the stream goes bad; nothing more is written.
class OutputBuffer final : public std::streambuf {
  public:
    void bind(const SystemCalls& calls, int fd)
    {
        calls_ = &calls;
        fd_ = fd;
        error_ = 0;
        setp(data_.begin(), data_.end());
    }

    [[nodiscard]] int error() const
    {
        return error_;
    }

  protected:
    // Called by the base class, with the character that did not fit, when the
    // block is full; nothing else calls it, so `c` is never the end of file.
    int_type overflow(int_type c) override
    {
        if (sync() != 0) {
            return traits_type::eof();
        }
        return sputc(traits_type::to_char_type(c));
    }

    int sync() override
    {
        const std::string_view pending(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        std::size_t written = 0;
        while (written < pending.size() && error_ == 0) {
            const std::string_view rest = pending.substr(written);
            const std::ptrdiff_t n =
                when_ready(*calls_, fd_, true, [&] { return calls_->write(fd_, rest.data(), rest.size()); });
            if (n < 0) {
                error_ = errno;
            } else {
                written += static_cast<std::size_t>(n);
            }
        }
        setp(data_.begin(), data_.end()); // what could not be written is dropped
        return error_ == 0 ? 0 : -1;
    }

  private:
    const SystemCalls* calls_ = nullptr;
    int fd_ = -1;
    int error_ = 0;
    std::array<char, block> data_{};
};

// The standard streams' buffers, bound once per run (and once per test).
struct Layer {
    SystemCalls calls{};
    InputBuffer input;
    OutputBuffer output;
    OutputBuffer diagnostics;
};

Layer& layer()
{
    static Layer the_layer;
    return the_layer;
}

} // namespace

int idle_sleep(int idle)
{
    constexpr int doublings = 6; // to 64 ms, beyond the longest
    constexpr int longest = 50;  // ms
    return std::min(1 << std::min(idle, doublings), longest);
}

void bind_standard_streams(std::istream& in, std::ostream& out, std::ostream& err, const SystemCalls& calls)
{
    Layer& l = layer();
    l.calls = calls;
    l.input.bind(l.calls, 0, in);
    l.output.bind(l.calls, 1);
    l.diagnostics.bind(l.calls, 2);
    in.rdbuf(&l.input);
    out.rdbuf(&l.output);
    err.rdbuf(&l.diagnostics);
    in.tie(&out); // the prompts are on the screen before each read
}

bool input_is_terminal()
{
    return layer().calls.is_terminal(0);
}

void give_back_unread_input()
{
    layer().input.give_back();
}

void hold_own_console(std::ostream& err)
{
    const Layer& l = layer();
    if (l.calls.console_processes() != 1 || !input_is_terminal()) {
        return;
    }
    // A prompt rather than a diagnostic: no name before it.
    err << "Press Enter to close this window." << std::endl;
    // Straight from the console, past whatever ended the dialogue's input:
    // the Enter typed after this prompt is the one that counts.
    std::array<char, block> typed{};
    std::ptrdiff_t n = 0;
    do {
        n = when_ready(l.calls, 0, false, [&] { return l.calls.read(0, typed.data(), typed.size()); });
    } while (n > 0 && std::string_view(typed.data(), static_cast<std::size_t>(n)).find_first_of("\n\x1a") ==
                          std::string_view::npos);
}

int read_error()
{
    return layer().input.error();
}

int write_error()
{
    return layer().output.error();
}

} // namespace array_sort
