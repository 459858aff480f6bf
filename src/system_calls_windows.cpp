// The layer's calls on Windows: the C runtime's descriptors, in binary mode.
// The runtime's descriptors rather than the Win32 handles, because the runtime
// gives each failure an errno, whose text (strerror) is the same as on other
// systems, and _lseeki64 moves a shared file's offset in 64 bits.

#include "descriptor_streams.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <io.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <array>
#include <climits>

namespace array_sort {

namespace {

// The runtime's calls take a count of at most INT_MAX bytes.
unsigned int count(std::size_t size)
{
    return static_cast<unsigned int>(std::min<std::size_t>(size, INT_MAX));
}

std::ptrdiff_t read_descriptor(int fd, char* data, std::size_t size)
{
    return _read(fd, data, count(size));
}

// A write to a pipe whose reader has gone fails with EINVAL from the runtime;
// the system's own error says what happened. Windows has no SIGPIPE, so this
// is reported as a write error, named as on other systems.
std::ptrdiff_t write_descriptor(int fd, const char* data, std::size_t size)
{
    const int n = _write(fd, data, count(size));
    if (n < 0) {
        const unsigned long cause = _doserrno;
        if (cause == ERROR_NO_DATA || cause == ERROR_BROKEN_PIPE || cause == ERROR_PIPE_NOT_CONNECTED) {
            errno = EPIPE;
        }
    }
    return n;
}

// The runtime gives a descriptor's handle as an integer.
HANDLE handle_of(int fd)
{
    // NOLINTNEXTLINE(*-reinterpret-cast,performance-no-int-to-ptr)
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// Standard input's pipe, looked into by PeekNamedPipe, which takes nothing
// and never waits; nullptr, with ESPIPE, where it is no pipe.
HANDLE pipe_of(int fd)
{
    const HANDLE handle = handle_of(fd);
    if (GetFileType(handle) == FILE_TYPE_PIPE) {
        return handle;
    }
    errno = ESPIPE;
    return nullptr;
}

// What a look that failed means: once the pipe holds nothing and its writer
// has gone, it fails with ERROR_BROKEN_PIPE, the end of the input (0); a pipe
// that cannot be looked into (a Unix pipe under Wine) is read instead.
std::ptrdiff_t look_failed()
{
    if (GetLastError() == ERROR_BROKEN_PIPE) {
        return 0;
    }
    errno = ESPIPE;
    return -1;
}

// While the pipe holds nothing, the look is tried again after a moment
// (EAGAIN).
std::ptrdiff_t look_descriptor(int fd, char* data, std::size_t size)
{
    const HANDLE pipe = pipe_of(fd);
    DWORD got = 0;
    if (pipe == nullptr) {
        return -1;
    }
    if (PeekNamedPipe(pipe, data, count(size), &got, nullptr, nullptr) == 0) {
        return look_failed();
    }
    if (got == 0) {
        errno = EAGAIN;
        return -1;
    }
    return static_cast<std::ptrdiff_t>(got);
}

// A look reaches all that a pipe holds.
std::ptrdiff_t held_descriptor(int fd)
{
    const HANDLE pipe = pipe_of(fd);
    DWORD held = 0;
    if (pipe == nullptr) {
        return -1;
    }
    if (PeekNamedPipe(pipe, nullptr, 0, nullptr, &held, nullptr) == 0) {
        return look_failed();
    }
    return static_cast<std::ptrdiff_t>(held);
}

// A pipe cannot be waited on without taking from it: the layer takes what it
// used, and looks again until more comes.
int cannot_wait(int /*fd*/, int /*limit*/)
{
    errno = ESPIPE;
    return -1;
}

// Windows has no poll for a descriptor; one that was not ready is tried
// again after a sleep, the longer the more waits came before (idle_sleep).
int wait_a_moment(int /*fd*/, bool /*output*/, int idle)
{
    Sleep(static_cast<DWORD>(idle_sleep(idle)));
    return 0;
}

// A disk file alone is moved in: _lseeki64 is undefined on a pipe, where it
// may even succeed.
std::int64_t seek_descriptor(int fd, std::int64_t offset)
{
    if (GetFileType(handle_of(fd)) != FILE_TYPE_DISK) {
        errno = ESPIPE;
        return -1;
    }
    return _lseeki64(fd, offset, SEEK_CUR);
}

// A console, not any character device: _isatty is also true for NUL.
bool is_console(int fd)
{
    DWORD mode = 0;
    return GetConsoleMode(handle_of(fd), &mode) != 0;
}

// 1 for a program double-clicked (its console is its own), more under cmd or
// PowerShell, 0 with no console at all.
int console_processes()
{
    std::array<DWORD, 2> processes{};
    return static_cast<int>(GetConsoleProcessList(processes.data(), static_cast<DWORD>(processes.size())));
}

} // namespace

SystemCalls system_calls()
{
    // The bytes as they are, on every standard stream: no "\r\n" for "\n" on
    // output, no line ends changed or Ctrl-Z taken as the end on input.
    for (const int fd : {0, 1, 2}) {
        _setmode(fd, _O_BINARY);
    }
    return {read_descriptor, write_descriptor, look_descriptor, held_descriptor,   cannot_wait,
            wait_a_moment,   seek_descriptor,  is_console,      console_processes, true};
}

} // namespace array_sort
