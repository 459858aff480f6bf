#pragma once

// The layer between the program's streams and its descriptors: standard
// input, output and error as the system gives them, read and written in
// blocks of the layer's own. A pipe, a FIFO or a socket is looked into, and
// what the run used is all it takes of it. A read or write that is
// interrupted or finds the descriptor not ready yet is made again; one that
// fails keeps its cause, and nothing is thrown.

#include <cstddef>
#include <cstdint>
#include <iosfwd>

namespace array_sort {

// The calls through which the layer meets the descriptors: the system's, from
// system_calls(), or a test's script. read, write and seek return what the
// system's calls return: a count of bytes (0 at the end of the input) or an
// offset, or -1 with the cause in errno. A read takes the bytes that a look
// showed first, and leaves the rest, whatever holds them (a packet, a
// record: see system_calls_posix.cpp).
struct SystemCalls {
    std::ptrdiff_t (*read)(int fd, char* data, std::size_t size);
    std::ptrdiff_t (*write)(int fd, const char* data, std::size_t size);
    // Copies up to `size` of the bytes that `fd` holds, from the first,
    // without taking them: a count, 0 once it holds none and none can come,
    // or -1 with the cause in errno: EAGAIN while it holds none yet, ESPIPE
    // or EINVAL where it cannot be looked into (a file, a terminal). Where
    // `fd` holds none yet, a look waits for some as a read does. A look may
    // not reach all that `fd` holds: a pipe's copies as many of its buffers
    // as the program's own pipe takes.
    std::ptrdiff_t (*look)(int fd, char* data, std::size_t size);
    // How many bytes `fd` holds, as far as a look may reach or not, or -1
    // with the cause in errno. Asked only of an input that a look was made
    // into.
    std::ptrdiff_t (*held)(int fd);
    // Waits, after a look, until `fd` may hold more or its writer has gone,
    // without taking anything: 0, or 1 once the writer has gone, or -1 with
    // the cause in errno: ETIMEDOUT after `limit` milliseconds where the bytes
    // held may keep the writer from writing (a pipe's, a UNIX socket's),
    // ESPIPE or EINVAL where it cannot wait so, or another, the read's (a
    // socket reset). A signal neither ends the wait nor lengthens it.
    int (*wait_for_more)(int fd, int limit);
    // Waits until `fd` is ready for reading, or with `output` for writing;
    // -1 with the cause in errno when it cannot wait. `idle` counts the
    // waits before it in a row: where the system cannot wait (Windows), it
    // sleeps the longer the more there were.
    int (*poll)(int fd, bool output, int idle);
    // Moves the offset of `fd` by `offset` bytes from where it is.
    std::int64_t (*seek)(int fd, std::int64_t offset);
    // Whether `fd` is a terminal at which a person types.
    bool (*is_terminal)(int fd);
    // How many processes share this process's console, itself included: 0
    // where it has none, or where, as on a Unix terminal, the window is not
    // the program's to close.
    int (*console_processes)();
    // Whether, at such a terminal, a line that begins with Ctrl-Z (0x1A)
    // ends the input, as on a Windows console. Elsewhere 0x1A is a character
    // like any other.
    bool ctrl_z_ends_terminal_input;
};

// This system's calls.
SystemCalls system_calls();

// How long, in milliseconds, a poll that cannot wait (Windows) sleeps after
// `idle` waits before it in a row: 1 ms, twice as long for each of them, up
// to 50 ms, so that a pipe whose writer pauses is looked at about 20 times a
// second, and one that has just written is looked at again at once.
int idle_sleep(int idle);

// Binds `in`, `out` and `err` to descriptors 0, 1 and 2 through `calls`. The
// program binds once; a new binding starts afresh, with no input, output or
// errors kept from the last.
void bind_standard_streams(std::istream& in, std::ostream& out, std::ostream& err, const SystemCalls& calls);

// Whether standard input is a terminal at which a person types.
bool input_is_terminal();

// Leaves standard input where the run stopped using it, so that its next
// reader starts just after the last number taken, or at the first byte of a
// word refused (which the dialogue gives back by a move of the stream's
// position): a file's offset is moved back however far that lies; of a pipe
// or a socket, looked into, only what was used is taken. The dialogue marks
// by the stream's sync (pubsync) where each answer's word begins, and in
// white space or long leading zeros where it must look further: nothing
// before the mark is moved back to, so a pipe's bytes before it are taken
// before the layer looks further or waits. Where the input can be neither
// moved nor looked into (a terminal), what was read is gone.
void give_back_unread_input();

// Keeps a console window that belongs to this run alone open until the person
// has read it: when standard input is a console that no other process shares
// (a program double-clicked on Windows), asks on `err` for Enter and reads
// the console until a line ends, Ctrl-Z or the console's end. Elsewhere does
// nothing.
void hold_own_console(std::ostream& err);

// The cause (an errno value) of the read of standard input that failed, or 0.
int read_error();

// The cause of the first write to standard output that failed, or 0.
int write_error();

} // namespace array_sort
