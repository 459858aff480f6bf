// The dialogue: its run from the first prompt to the sorted list, and a
// script's answers, read as formatted extraction reads them.

#include "dialogue.hpp"

#include "dialogue_parts.hpp"
#include "exchange_sort.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <ios>
#include <istream>
#include <limits>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string_view>

namespace array_sort {

namespace {

using dialogue_parts::append;
using dialogue_parts::Excerpt;
using dialogue_parts::flush_tied;
using dialogue_parts::is_digit;
using dialogue_parts::is_space;
using dialogue_parts::program_name;
using dialogue_parts::read_lines;
using dialogue_parts::Reason;
using dialogue_parts::Refusal;
using dialogue_parts::refused_reason;
using dialogue_parts::traits;
using dialogue_parts::write_reason;

// A script's input, looked at a byte at a time and taken through take(),
// which keeps its first two bytes for the report on a refused answer. A
// byte is looked at (which may read on) only where what it is matters.
struct ScriptInput {
    std::istream& in;
    std::streambuf& buffer;
    std::array<char, 2> start{};
    std::size_t taken = 0; // bytes taken, counted up to the size of `start`
};

// Takes the byte at the cursor, which has been looked at and is not the end
// of the input.
void take(ScriptInput& s)
{
    const auto c = s.buffer.sbumpc();
    if (s.taken < s.start.size()) {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index): checked above
        s.start[s.taken] = traits::to_char_type(c);
        ++s.taken;
    }
}

// What is read of a word once it is known to be refused: as much as a
// message shows, and one byte more to know whether it goes on.
constexpr std::size_t read_of_refused = dialogue_parts::longest_word + 1;

// The byte-order mark that Windows editors write at the start of a UTF-8
// file, and so where such files are joined.
constexpr std::string_view utf8_mark = "\xef\xbb\xbf";

bool is_end(traits::int_type c)
{
    return traits::eq_int_type(c, traits::eof());
}

// Marks where the input is (the stream's sync) if the next byte must be
// looked for: nothing before the mark is ever given back, so a pipe may take
// it first and its writer has room.
void mark_before_looking(ScriptInput& s)
{
    if (s.buffer.in_avail() == 0) {
        s.buffer.pubsync();
    }
}

// Skips white space, marking where it must look further, and marks where the
// word after it begins. Returns the byte after the white space.
traits::int_type skip_space(ScriptInput& s)
{
    auto c = traits::eof();
    for (;; take(s)) {
        mark_before_looking(s);
        c = s.buffer.sgetc();
        if (!is_space(c)) {
            break;
        }
    }
    s.buffer.pubsync();
    return c;
}

// Takes the rest of a word that is no number, after the bytes of it in
// `word`: up to white space or the end of the input, or as much as a message
// needs, looking at no byte after that. Returns why the word was refused.
Reason take_refused_word(ScriptInput& s, Excerpt& word)
{
    for (; word.size < read_of_refused; take(s)) {
        const auto c = s.buffer.sgetc();
        if (is_end(c) || is_space(c)) {
            break;
        }
        append(word, traits::to_char_type(c));
    }
    return refused_reason(word);
}

// Takes the bytes at the cursor into `word` for as long as they match
// `mark`. Returns whether all of the mark matched.
bool take_mark(ScriptInput& s, std::string_view mark, Excerpt& word)
{
    std::size_t matched = 0;
    for (; matched < mark.size() && traits::eq_int_type(s.buffer.sgetc(), traits::to_int_type(mark[matched]));
         ++matched) {
        append(word, mark[matched]);
        take(s);
    }
    return matched == mark.size();
}

// Reads one integer as formatted extraction does: skips white space, then
// takes an optional sign and every digit after it, and leaves the byte
// after them. Returns why no value was read, if none was: the end of the
// input, or a word that is not a number in range. `word` holds what was
// taken of the answer: its sign and digits, and of a refused word as much as
// a message needs. On a read that failed, the stream is bad.
Refusal read_integer(ScriptInput& s, std::int32_t& value, Excerpt& word)
{
    // The magnitude, held at `beyond` once it is past any 32-bit value.
    constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t beyond = std::int64_t{1} << 32;
    constexpr std::int64_t base = 10;
    word = Excerpt{};
    auto c = skip_space(s);
    if (is_end(c)) {
        return Reason::input_ended;
    }
    const bool negative = c == '-';
    if (negative || c == '+') {
        append(word, traits::to_char_type(c));
        take(s);
        c = s.buffer.sgetc();
    }
    // Digits are taken while they can still make a number in range: leading
    // zeros without end, and past what a message shows, the word is marked
    // where it must be looked further into (a pipe may take what was read of
    // it). After a digit that cannot, the rest of the word is taken as any
    // refused word's.
    const bool digits = is_digit(c);
    for (; c == '0'; c = s.buffer.sgetc()) {
        append(word, '0');
        take(s);
        if (word.size > read_of_refused) {
            mark_before_looking(s);
        }
    }
    const std::int64_t limit = largest + (negative ? 1 : 0);
    std::int64_t magnitude = 0;
    for (; is_digit(c); c = s.buffer.sgetc()) {
        append(word, traits::to_char_type(c));
        magnitude = std::min(magnitude * base + (c - '0'), beyond);
        take(s);
        if (magnitude > limit) {
            break;
        }
    }
    // A read that failed on the way, even after the last digit, leaves no
    // value, as it leaves none to extraction.
    if (!digits || magnitude > limit || s.in.bad()) {
        return take_refused_word(s, word);
    }
    value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return std::nullopt;
}

// The last answer of a run, just read into `word`, must end where its digits
// do: at white space, Ctrl-Z (which some Windows tools write after a file's
// last byte), a UTF-8 byte-order mark (where files are joined) or the end of
// the input, none of which is taken. Anything else goes on the word, and
// refuses it.
Refusal end_last_answer(ScriptInput& s, Excerpt& word)
{
    constexpr char ctrl_z = '\x1a';
    auto c = s.buffer.sgetc();
    if (is_end(c) || is_space(c) || c == ctrl_z) {
        return std::nullopt;
    }
    if (take_mark(s, utf8_mark, word)) {
        s.buffer.pubseekoff(-static_cast<std::streamoff>(utf8_mark.size()), std::ios_base::cur,
                            std::ios_base::in);
        return std::nullopt;
    }
    take_refused_word(s, word);
    return Reason::not_a_number;
}

// Skips the white space where the count begins and one UTF-8 byte-order
// mark there, with which Windows editors start a file. Returns why the input
// cannot be read if it starts with a UTF-16 mark; part of a mark starts a
// word that is no number.
Refusal skip_byte_order_mark(ScriptInput& s, Excerpt& word)
{
    // UTF-16's little-endian and big-endian marks, at the input's first
    // bytes alone.
    constexpr std::array<std::string_view, 2> utf16_marks = {"\xff\xfe", "\xfe\xff"};
    const auto c = s.buffer.sgetc();
    const auto* utf16 = std::find_if(utf16_marks.begin(), utf16_marks.end(), [&](std::string_view m) {
        return traits::eq_int_type(c, traits::to_int_type(m.front()));
    });
    if (utf16 == utf16_marks.end()) {
        skip_space(s);
    }
    const std::string_view mark = utf16 == utf16_marks.end() ? utf8_mark : *utf16;
    if (take_mark(s, mark, word)) {
        if (mark != utf8_mark) {
            return Reason::utf16; // given back whole, as a refused word
        }
        word = Excerpt{}; // a mark is no word
        return std::nullopt;
    }
    return word.size > 0 ? Refusal(take_refused_word(s, word)) : Refusal();
}

// Whether the input starts as text in UTF-16 does, with no mark: a text byte
// (a tab, a line end or printable ASCII), then a null byte, or the reverse.
// Its first byte has been taken; the second, if not, has been looked at.
bool starts_as_utf16(const ScriptInput& s)
{
    const auto is_text = [](traits::int_type c) {
        return c == '\t' || (c >= '\n' && c <= '\r') || (c >= ' ' && c <= '~');
    };
    const auto first = traits::to_int_type(s.start[0]);
    const auto second = s.taken > 1 ? traits::to_int_type(s.start[1]) : s.buffer.sgetc();
    return (is_text(first) && second == 0) || (first == 0 && is_text(second));
}

// Moves the input back `size` bytes, to the first byte of a word given back,
// so that the next reader of a shared file meets it whole.
void give_back(ScriptInput& s, std::size_t size)
{
    s.buffer.pubseekoff(-static_cast<std::streamoff>(size), std::ios_base::cur, std::ios_base::in);
}

// Reports, from a script, why the count (or number k of T) was not taken,
// and gives its word back to the input. Returns 1.
int stop(ScriptInput& s, std::ostream& err, Reason why, const Excerpt& word, bool count, std::int32_t k,
         std::int32_t T)
{
    if (word.size > 0) {
        // (A count above the capacity starts with a digit: never as UTF-16.)
        if (starts_as_utf16(s)) {
            why = Reason::utf16;
        }
        give_back(s, word.size);
    }
    if (why == Reason::input_ended) {
        dialogue_parts::write_input_ended(err, count, k, T);
        return 1;
    }
    if (why == Reason::utf16 || why == Reason::above_maximum) {
        err << program_name;
        if (why == Reason::above_maximum) {
            err << "count " << T << " is ";
        }
        write_reason(err, why); // for UTF-16, of the whole input
    } else {
        dialogue_parts::write_refused(err, count, k, T, word, why);
    }
    err << std::endl;
    return 1;
}

// The answers of a script: the count and the numbers by formatted
// extraction, after a byte-order mark if there is one, stopping at the first
// that cannot be used. The last answer (number T, or a count of 0 or below)
// must end where its digits do. A read that failed is the caller's to report.
int read_answers(std::istream& in, std::ostream& out, std::ostream& err, Numbers& ARRAY_Size, std::int32_t& T)
{
    ScriptInput s{in, *in.rdbuf()};
    Excerpt word;   // the answer's word
    flush_tied(in); // as extraction does before it reads
    Refusal why = skip_byte_order_mark(s, word);
    if (!why) {
        why = read_integer(s, T, word);
    }
    if (!why && T > capacity) {
        why = Reason::above_maximum;
    }
    const std::size_t count_size = word.size; // the count's bytes, before what ends it
    if (!why && T <= 0) {
        why = end_last_answer(s, word);
    }
    if (why) {
        return in.bad() ? 1 : stop(s, err, *why, word, true, 0, T);
    }
    out << "Please Enter The Numbers " << std::endl; // flushed: nothing more is written while they are read
    if (out.bad()) {
        give_back(s, count_size); // the list is left whole, as a refused count
        return 1;
    }
    for (std::int32_t i = 0; i < T; ++i) {
        why = read_integer(s, ARRAY_Size[static_cast<std::size_t>(i)], word);
        if (!why && i + 1 == T) {
            why = end_last_answer(s, word);
        }
        if (why) {
            return in.bad() ? 1 : stop(s, err, *why, word, false, i + 1, T);
        }
    }
    return 0;
}

} // namespace

int run_dialogue(std::istream& in, std::ostream& out, std::ostream& err, bool at_terminal)
{
    std::int32_t T = 0;
    Numbers ARRAY_Size; // elements from T on are never touched

    out << "The Maximum Size Of The ARRAY = (" << capacity << ")" << std::endl;
    out << "Please Enter The Size Of The ARRAY" << std::endl;
    if (out.bad()) {
        return 1; // nothing is read for output that goes nowhere
    }

    const int status =
        at_terminal ? read_lines(in, out, err, ARRAY_Size, T) : read_answers(in, out, err, ARRAY_Size, T);
    if (status != 0) {
        return status;
    }

    exchange_sort(ARRAY_Size, T);

    out << std::endl;
    out << "Numbers in the correct increasing order." << std::endl;
    out << std::endl;
    out << std::endl;
    for (std::int32_t i = 0; i < T; ++i) {
        out << '\t' << ARRAY_Size[static_cast<std::size_t>(i)];
    }
    out << std::endl;
    out << std::endl;
    return 0;
}

} // namespace array_sort
