#pragma once

// The run's steps, from binding the standard streams to the exit status:
// what the entry routine does, and what the layer's tests run over scripted
// calls.

#include "descriptor_streams.hpp"

namespace array_sort {

// Binds standard input, output and error through `calls`, runs the dialogue,
// gives back what it read past its last number, reports on standard error
// what the system refused, flushes, and keeps a console window of the run's
// own open until the person has read it. Returns the exit status.
int run(const SystemCalls& calls);

} // namespace array_sort
