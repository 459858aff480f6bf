// The Windows program on an anonymous pipe (CreatePipe), as cmd gives one to
// `type lists.txt | two.bat`: two lists go into the pipe, the first with a
// pause of two seconds inside it, and the program named on the command line
// runs twice in turn on the pipe. Each run sorts its own list, and the rest
// is left for the next reader. Prints the CPU time that the first run took
// over the pause; exits with 1 where a run wrote something else.

#include <windows.h>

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
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) != 0 && got > 0) {
        all.append(buffer, got);
    }
    return all;
}

// Starts `program` with `in` as its standard input and the writing end of
// `out` as its standard output and error.
PROCESS_INFORMATION start(const char* program, HANDLE in, HANDLE out)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = out;
    std::string command = program;
    PROCESS_INFORMATION process{};
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &process) == 0) {
        std::cerr << "cannot start " << program << '\n';
    }
    return process;
}

// Waits for the run to end; returns what it wrote.
std::string finish(PROCESS_INFORMATION process, HANDLE out_read, HANDLE out_write)
{
    CloseHandle(out_write);
    std::string written = read_all(out_read);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(out_read);
    return written;
}

std::string sorted(std::string_view numbers)
{
    return "The Maximum Size Of The ARRAY = (100)\nPlease Enter The Size Of The ARRAY\nPlease Enter The "
           "Numbers "
           "\n\nNumbers in the correct increasing order.\n\n\n" +
           std::string(numbers) + "\n\n";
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
    int status = 0;
    const std::string expected[] = {sorted("\t1\t2"), sorted("\t3\t4")};
    write(in_write, "2 1");
    for (int run = 0; run < 2; ++run) {
        HANDLE out_read = nullptr;
        HANDLE out_write = nullptr;
        CreatePipe(&out_read, &out_write, &inherited, 0);
        SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
        const PROCESS_INFORMATION process = start(argv[1], in_read, out_write);
        if (run == 0) {
            Sleep(2000);
            write(in_write, " 2\n2 4 3\n");
            CloseHandle(in_write);
        }
        const std::string written = finish(process, out_read, out_write);
        FILETIME created{};
        FILETIME exited{};
        FILETIME kernel{};
        FILETIME user{};
        GetProcessTimes(process.hProcess, &created, &exited, &kernel, &user);
        const auto ms = [](FILETIME t) { // from units of 100 ns
            return ((static_cast<unsigned long long>(t.dwHighDateTime) << 32U) | t.dwLowDateTime) / 10000;
        };
        if (run == 0) {
            std::cout << "CPU over the pause: " << ms(kernel) + ms(user) << " ms\n";
        }
        if (written != expected[run]) {
            std::cerr << "run " << run + 1 << " wrote:\n" << written << "expected:\n" << expected[run];
            status = 1;
        }
    }
    const std::string rest = read_all(in_read);
    if (rest != "\n") {
        std::cerr << "left in the pipe: \"" << rest << "\", expected a newline\n";
        status = 1;
    }
    return status;
}
