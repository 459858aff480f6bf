// The run's steps, from the first prompt to the exit status: what the entry
// routine runs over the system's calls, and the layer's table over scripted
// ones.

#include "run.hpp"

#include "dialogue.hpp"

#include <cstring>
#include <istream>
#include <ostream>

namespace array_sort {

namespace {

// One line on standard error: the program's name, what failed and why.
void report(std::ostream& err, const char* what, int cause)
{
    // NOLINTNEXTLINE(concurrency-mt-unsafe): the program has one thread
    err << "array-sort: " << what << ": " << std::strerror(cause) << std::endl;
}

} // namespace

int run(const SystemCalls& calls)
{
    std::istream in(nullptr);
    std::ostream out(nullptr);
    std::ostream err(nullptr);
    bind_standard_streams(in, out, err, calls);

    // A person at a terminal answers a line at a time and may type a line
    // again; a script's first bad answer ends the run.
    int status = run_dialogue(in, out, err, input_is_terminal());
    give_back_unread_input();

    if (read_error() != 0) {
        report(err, "read error", read_error());
        status = 1;
    }
    out.flush();
    if (write_error() != 0) {
        report(err, "write error", write_error());
        status = 1;
    }
    // Double-clicked on Windows, the window would close with the result.
    hold_own_console(err);
    return status;
}

} // namespace array_sort
