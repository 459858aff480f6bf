// The Windows program on an anonymous pipe (CreatePipe), as cmd gives one to
// `type lists.txt | two.bat`: two lists go into the pipe, the first with a
// pause of two seconds inside it, and the program named on the command line
// runs twice in turn on the pipe. Each run sorts its own list, and the rest
// is left for the next reader. Prints the CPU time that the first run took
// over the pause; exits with 1 where a run wrote something else.

#include "expected_output.hpp"

#include <windows.h>

#include <array>
#include <iostream>
#include <string>
#include <string_view>

namespace {

void write(HANDLE pipe, std::string_view text)
{
    DWORD written = 0;
    WriteFile(pipe, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// All that `pipe` holds until its writers have gone.
std::string read_all(HANDLE pipe)
{
    std::string all;
    std::array<char, 4096> buffer{};
    DWORD got = 0;
    while (ReadFile(pipe, buffer.data(), buffer.size(), &got, nullptr) != 0 && got > 0) {
        all.append(buffer.data(), got);
    }
    return all;
}

// Runs `program` with `in` as its standard input, and `meanwhile()` while it
// runs. Returns what it wrote on standard output and error; `cpu` is the CPU
// time it took, in milliseconds.
template <typename Meanwhile>
std::string run(const char* program, HANDLE in, Meanwhile meanwhile, unsigned long long& cpu)
{
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE out_read = nullptr;
    HANDLE out_write = nullptr;
    CreatePipe(&out_read, &out_write, &inherited, 0);
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out_write;
    startup.hStdError = out_write;
    std::string command = program;
    PROCESS_INFORMATION process{};
    CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    meanwhile();
    CloseHandle(out_write);
    const std::string written = read_all(out_read);
    WaitForSingleObject(process.hProcess, INFINITE);
    std::array<FILETIME, 4> times{}; // created, exited, in the kernel, in the program
    GetProcessTimes(process.hProcess, &times[0], &times[1], &times[2], &times[3]);
    const auto ms = [](FILETIME t) { // from units of 100 ns
        return ((static_cast<unsigned long long>(t.dwHighDateTime) << 32U) | t.dwLowDateTime) / 10000;
    };
    cpu = ms(times[2]) + ms(times[3]);
    CloseHandle(out_read);
    return written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: pipe_runs PROGRAM\n";
        return 2;
    }
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE in_read = nullptr;
    HANDLE in_write = nullptr;
    CreatePipe(&in_read, &in_write, &inherited, 0);
    SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
    write(in_write, "2 1");
    std::array<unsigned long long, 2> cpu{};
    const std::array<std::string, 2> written = {run(
                                                    argv[1], in_read,
                                                    [&] {
                                                        Sleep(2000);
                                                        write(in_write, " 2\n2 4 3\n");
                                                        CloseHandle(in_write);
                                                    },
                                                    cpu[0]),
                                                run(
                                                    argv[1], in_read, [] {}, cpu[1])};
    const std::array<std::string, 2> expected = {expected::sorted("\t1\t2"), expected::sorted("\t3\t4")};
    std::cout << "CPU of the first run, over a pause of 2 s: " << cpu[0] << " ms\n";
    const std::string rest = read_all(in_read);
    if (written != expected || rest != "\n") {
        std::cerr << "the runs wrote:\n" << written[0] << written[1] << "and left \"" << rest << "\"\n";
        return 1;
    }
    return 0;
}
