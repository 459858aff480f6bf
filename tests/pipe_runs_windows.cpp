// The Windows program on an anonymous pipe (CreatePipe), as cmd gives one to
// `type lists.txt | two.bat`: the program named on the command line runs
// twice in turn on a pipe that a writer fills as the first runs, and each
// run must write what it would from a file, and leave the next reader the
// rest. The writers: two lists, with a pause of two seconds inside the
// first; a refused word across the 64 KiB that a look copies; a list whose
// numbers come one at a time as each is taken, after a pause of three
// seconds. Prints the CPU time that the first run took over the first pause,
// and how long the numbers took; exits with 1 where a run wrote something
// else, or the numbers took a second or more.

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

// Whether the pipe holds nothing: a run took all that was written.
bool taken(HANDLE pipe)
{
    DWORD held = 0;
    return PeekNamedPipe(pipe, nullptr, 0, nullptr, &held, nullptr) != 0 && held == 0;
}

// Runs `program` twice in turn on a new pipe, which `writer(pipe)` fills
// (given its reading end too) while the first run runs; checks what each
// wrote and what the next reader meets. Returns whether all was as expected.
template <typename Writer>
bool runs_in_turn(const char* program, const char* name, Writer writer,
                  const std::array<std::string, 2>& expected, const std::string& rest,
                  std::array<unsigned long long, 2>& cpu)
{
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE in_read = nullptr;
    HANDLE in_write = nullptr;
    CreatePipe(&in_read, &in_write, &inherited, 1 << 17);
    SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
    const std::array<std::string, 2> written = {run(
                                                    program, in_read,
                                                    [&] {
                                                        writer(in_write, in_read);
                                                        CloseHandle(in_write);
                                                    },
                                                    cpu[0]),
                                                run(
                                                    program, in_read, [] {}, cpu[1])};
    const std::string left = read_all(in_read);
    CloseHandle(in_read);
    if (written != expected || left != rest) {
        std::cerr << name << ": the runs wrote:\n"
                  << written[0] << written[1] << "and left \"" << left << "\"\n";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: pipe_runs PROGRAM\n";
        return 2;
    }
    std::array<unsigned long long, 2> cpu{};
    bool all = runs_in_turn(
        argv[1], "a pause of 2 s inside the first list",
        [](HANDLE pipe, HANDLE /*in*/) {
            write(pipe, "2 1");
            Sleep(2000);
            write(pipe, " 2\n2 4 3\n");
        },
        {expected::sorted("\t1\t2"), expected::sorted("\t3\t4")}, "\n", cpu);
    std::cout << "CPU of the first run, over a pause of 2 s: " << cpu[0] << " ms\n";
    // A refused word across the 64 KiB that a look copies is left whole.
    const std::string word_across = "1" + std::string(65532, ' ') + "x5yz\n1 7";
    all &= runs_in_turn(
        argv[1], "a word across 64 KiB", [&](HANDLE pipe, HANDLE /*in*/) { write(pipe, word_across); },
        {expected::three_prompts + expected::number(1, 1) + expected::not_a_number("x5yz") + "\n",
         expected::two_prompts + "array-sort: count: " + expected::not_a_number("x5yz") + "\n"},
        "x5yz\n1 7", cpu);
    // After a long pause the run looks again at once: a writer that waits
    // for each number to be taken waits a few ms a number, not 50.
    std::string numbers;
    for (int i = 1; i <= 100; ++i) {
        numbers += '\t';
        numbers += std::to_string(i); // (GCC 12 warns wrongly of "\t" + std::to_string(i))
    }
    DWORD after_the_pause = 0;
    all &= runs_in_turn(
        argv[1], "numbers written as each is taken",
        [&](HANDLE pipe, HANDLE in) {
            write(pipe, "100 ");
            Sleep(3000);
            const DWORD start = GetTickCount();
            for (int i = 100; i > 0; --i) {
                write(pipe, std::to_string(i) + " ");
                while (i > 1 && !taken(in)) { // the last run leaves the blank after the last
                    Sleep(1);
                }
            }
            after_the_pause = GetTickCount() - start;
        },
        {expected::sorted(numbers), expected::two_prompts + "array-sort: count: input ended\n"}, "", cpu);
    std::cout << "100 numbers written as each was taken, after a pause of 3 s: " << after_the_pause
              << " ms\n";
    return all && after_the_pause < 1000 ? 0 : 1;
}
