#pragma once

#include <iosfwd>

namespace array_sort {

// The whole conversation of one run: announces the capacity, asks for the
// count and the numbers, reads them from `in`, sorts them and writes them to
// `out`. Returns the exit status: 0 when the sorted list was written, 1 when
// the input was refused or could not be read, or a prompt not written.
//
// From a script, the count and the numbers are read by formatted extraction,
// and the first answer that cannot be used gets one line on `err` and stops
// the dialogue, before anything more is written to `out`. The last answer
// (number T, or a count of 0 or below) must end with its digits: at white
// space, Ctrl-Z, a UTF-8 byte-order mark or the end of the input. A word
// refused is read no further than its message needs, quoted, and given back
// (so is a count above the capacity): `in`'s position is moved back to its
// first byte, where the stream can move.
//
// `at_terminal` is for a person typing: the answers are taken a line at a
// time, and a line is taken whole or not at all. Every word that an answer
// needs must be one whole number; a line with a mistake gets one line on
// `err` that names the word and asks for the whole line again, and nothing of
// it is kept. Words after the last number are named on `err` and left.
//
// The end of the input stops the dialogue with a line on `err`. A read that
// failed (`in` gone bad) stops it without one: the caller, who knows the
// cause, reports it. So does a prompt that failed (`out` gone bad), before
// anything more is read: from a script, a count read is given back too, so
// that the list is left whole for the next reader.
int run_dialogue(std::istream& in, std::ostream& out, std::ostream& err, bool at_terminal);

} // namespace array_sort
