// What the dialogue's two paths share: the words for every reason an answer
// is refused, naming an answer, judging a word, and quoting it as the
// terminal echoed it, within the screen's width.

#include "dialogue_parts.hpp"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string_view>
#include <system_error>

namespace array_sort::dialogue_parts {

namespace {

// What a reason says; above_maximum goes on with the capacity. (No default:
// the compiler names a reason left without words.)
std::string_view reason_text(Reason why)
{
    std::string_view words;
    switch (why) {
    case Reason::not_a_number:
        words = "not a whole number";
        break;
    case Reason::too_large:
        words = "too large";
        break;
    case Reason::too_small:
        words = "too small";
        break;
    case Reason::above_maximum:
        words = "above the maximum"; // and the capacity
        break;
    case Reason::too_long:
        words = "over 32 characters";
        break;
    case Reason::utf16:
        words = "input in UTF-16; save the file as plain text (ANSI or UTF-8)";
        break;
    case Reason::input_ended:
        words = "input ended";
        break;
    }
    return words;
}

// The digits of n, which is not negative.
std::size_t decimal_width(std::int32_t n)
{
    constexpr std::int32_t base = 10;
    std::size_t width = 1;
    for (; n >= base; n /= base) {
        ++width;
    }
    return width;
}

// The characters that write_reason writes.
std::size_t reason_width(Reason why)
{
    const std::size_t text = reason_text(why).size();
    return why == Reason::above_maximum ? text + 1 + decimal_width(capacity) : text;
}

// The code points that a message writes as <U+...>: those a screen shows as
// nothing or as a blank, or that act on the text around them (Unicode 14.0).
// Sorted, and apart.
struct Range {
    char32_t first;
    char32_t last;
};
constexpr auto named_code_points = std::to_array<Range>({
    {0x0080, 0x00A0},   // C1 controls, no-break space
    {0x00AD, 0x00AD},   // soft hyphen
    {0x034F, 0x034F},   // combining grapheme joiner
    {0x0600, 0x0605},   // Arabic number signs
    {0x061C, 0x061C},   // Arabic letter mark
    {0x06DD, 0x06DD},   // Arabic end of ayah
    {0x070F, 0x070F},   // Syriac abbreviation mark
    {0x0890, 0x0891},   // Arabic pound and piastre marks above
    {0x08E2, 0x08E2},   // Arabic disputed end of ayah
    {0x115F, 0x1160},   // Hangul fillers
    {0x1680, 0x1680},   // Ogham space mark
    {0x180B, 0x180F},   // Mongolian variation selectors and vowel separator
    {0x2000, 0x200F},   // spaces, zero-width characters, direction marks
    {0x2028, 0x202F},   // line and paragraph separators, embeddings, overrides
    {0x205F, 0x2064},   // medium mathematical space, word joiner, invisible operators
    {0x2066, 0x206F},   // isolates and deprecated format characters
    {0x2800, 0x2800},   // braille blank
    {0x3000, 0x3000},   // ideographic space
    {0x3164, 0x3164},   // Hangul filler
    {0xFE00, 0xFE0F},   // variation selectors
    {0xFEFF, 0xFEFF},   // byte-order mark (zero-width no-break space)
    {0xFFA0, 0xFFA0},   // half-width Hangul filler
    {0xFFF9, 0xFFFB},   // interlinear annotation
    {0x110BD, 0x110BD}, // Kaithi number sign
    {0x110CD, 0x110CD}, // Kaithi number sign above
    {0x13430, 0x13438}, // Egyptian hieroglyph format controls
    {0x1BCA0, 0x1BCA3}, // shorthand format controls
    {0x1D173, 0x1D17A}, // musical symbol beams, ties, slurs and phrases
    {0xE0001, 0xE0001}, // language tag
    {0xE0020, 0xE007F}, // tags
    {0xE0100, 0xE01EF}, // variation selectors supplement
});

// A character of a word: its bytes, and what it stands for, a code point
// for well-formed UTF-8 and else the byte itself.
struct Character {
    std::size_t size;
    char32_t code;
};

// The character that starts at `at` in `text`: a well-formed UTF-8
// character (RFC 3629: a lead byte and all its continuation bytes, no
// overlong form, no surrogate, nothing above U+10FFFF), else one byte. Its
// size is 0 where the end of `text` may have cut one off because the word
// went on (`cut`).
Character character_at(std::string_view text, std::size_t at, bool cut)
{
    constexpr unsigned char lead_2 = 0xc0; // lead bytes of 2, 3 and 4 bytes
    constexpr unsigned char lead_3 = 0xe0;
    constexpr unsigned char lead_4 = 0xf0;
    constexpr unsigned char beyond = 0xf8;
    constexpr unsigned char continuation_bits = 0xc0;
    constexpr unsigned char continuation = 0x80;
    constexpr unsigned int bits_each = 6;    // of a code point, in a continuation byte
    constexpr unsigned int lead_bits = 0x7f; // of a lead byte, less those its size takes
    // The smallest code point of 2, 3 and 4 bytes, and those no UTF-8 may
    // hold.
    constexpr auto least = std::to_array<char32_t>({0x80, 0x800, 0x10000});
    constexpr char32_t surrogates = 0xd800;
    constexpr char32_t past_surrogates = 0xe000;
    constexpr char32_t largest = 0x10ffff;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    const std::size_t announced = lead >= beyond   ? 1
                                  : lead >= lead_4 ? 4
                                  : lead >= lead_3 ? 3
                                  : lead >= lead_2 ? 2
                                                   : 1;
    if (announced == 1) {
        return {1, lead};
    }
    char32_t code = lead & (lead_bits >> announced); // the lead byte's bits of the code point
    std::size_t size = 1;
    for (;
         size < announced && at + size < text.size() && (byte(at + size) & continuation_bits) == continuation;
         ++size) {
        code = code << bits_each | (byte(at + size) & static_cast<unsigned char>(~continuation_bits));
    }
    if (size < announced) {
        return {cut && at + size == text.size() ? 0U : 1U, lead};
    }
    // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index): size is 2 to 4
    if (code < least[size - 2] || (code >= surrogates && code < past_surrogates) || code > largest) {
        return {1, lead};
    }
    return {size, code};
}

// How a character is written in a message, a column a byte: the bytes of
// the word that it stands for (0 for a character cut off), and what stands
// for them on the screen.
constexpr std::size_t longest_form = 10; // "<U+10FFFF>"
struct Form {
    std::size_t size;
    std::array<char, longest_form> text{};
    std::size_t length = 0;
};

void append(Form& f, char c)
{
    f.text[f.length] = c; // NOLINT(cppcoreguidelines-pro-bounds-constant-array-index): no form is longer
    ++f.length;
}

// Appends `value` in upper-case hex, in at least `digits` digits.
void append_hex(Form& f, char32_t value, int digits)
{
    constexpr std::string_view hex = "0123456789ABCDEF";
    constexpr unsigned int bits_each = 4;
    constexpr unsigned int digit_bits = 0xf;
    int shown = digits;
    while ((value >> (bits_each * static_cast<unsigned int>(shown))) != 0) {
        ++shown;
    }
    for (int d = shown - 1; d >= 0; --d) {
        append(f, hex[(value >> (bits_each * static_cast<unsigned int>(d))) & digit_bits]);
    }
}

// A control character in caret notation, as a terminal echoes it (^[ for
// escape, ^? for delete); a byte from 0x80 to 0x9F outside any UTF-8
// character, which a terminal of single bytes takes for a control, as <9B>;
// a character that shows nothing or acts on the text around it by its code
// point, as <U+FEFF>; anything else as it is.
Form form_of(std::string_view text, std::size_t at, bool cut)
{
    constexpr unsigned char del = 0x7f;
    constexpr unsigned char caret_bit = 0x40; // ^A for 0x01, ^? for del
    constexpr char32_t c1_first = 0x80;
    constexpr char32_t c1_last = 0x9f;
    const Character c = character_at(text, at, cut);
    Form f{c.size};
    const auto write = [&f](std::string_view bytes) {
        std::for_each(bytes.begin(), bytes.end(), [&f](char b) { append(f, b); });
    };
    if (c.size > 1 && named_by_code_point(c.code)) {
        write("<U+");
        append_hex(f, c.code, 4);
        write(">");
    } else if (c.size == 1 && (c.code < ' ' || c.code == del)) {
        append(f, '^');
        append(f, static_cast<char>(c.code ^ caret_bit));
    } else if (c.size == 1 && c.code >= c1_first && c.code <= c1_last) {
        write("<");
        append_hex(f, c.code, 2);
        write(">");
    } else {
        write(text.substr(at, c.size));
    }
    return f;
}

// The bytes at the start of `text` whose characters fit in `room` columns,
// whole, and the columns they take.
struct Fit {
    std::size_t bytes = 0;
    std::size_t columns = 0;
};

Fit fit(std::string_view text, bool cut, std::size_t room)
{
    Fit f;
    while (f.bytes < text.size()) {
        const Form c = form_of(text, f.bytes, cut);
        if (c.size == 0 || f.columns + c.length > room) {
            break;
        }
        f.bytes += c.size;
        f.columns += c.length;
    }
    return f;
}

// Whether `text` is an optional sign, then at least one digit, and nothing
// else.
bool sign_and_digits(std::string_view text)
{
    const std::string_view digits = text.substr(text.front() == '+' || text.front() == '-' ? 1 : 0);
    return !digits.empty() && std::all_of(digits.begin(), digits.end(), is_digit);
}

// Why a sign and digits that is no number is not: out of range, on the side
// of its sign.
Reason out_of_range(std::string_view text)
{
    return text.front() == '-' ? Reason::too_small : Reason::too_large;
}

} // namespace

bool named_by_code_point(char32_t code)
{
    const Range* range = std::lower_bound(named_code_points.begin(), named_code_points.end(), code,
                                          [](const Range& r, char32_t c) { return r.last < c; });
    return range != named_code_points.end() && range->first <= code;
}

std::size_t kept_size(const Excerpt& e)
{
    return std::min(e.size, e.text.size());
}

void append(Excerpt& e, char c)
{
    if (e.size < e.text.size()) {
        e.text[e.size] = c; // NOLINT(cppcoreguidelines-pro-bounds-constant-array-index): checked above
    }
    ++e.size;
}

void write_reason(std::ostream& err, Reason why)
{
    err << reason_text(why);
    if (why == Reason::above_maximum) {
        err << ' ' << capacity;
    }
}

std::size_t name_answer(std::ostream& err, bool count, std::int32_t k, std::int32_t T)
{
    constexpr std::string_view count_name = "count";
    constexpr std::string_view number = "number ";
    constexpr std::string_view of = " of ";
    if (count) {
        err << count_name;
        return count_name.size();
    }
    err << number << k << of << T;
    return number.size() + decimal_width(k) + of.size() + decimal_width(T);
}

// A word is too long only when what was kept of it is a sign and digits
// (where bytes and characters are one): anything else in it is no number.
Refusal whole_number(const Excerpt& word, std::int32_t& value)
{
    const std::string_view text(word.text.data(), kept_size(word));
    if (!sign_and_digits(text)) {
        return Reason::not_a_number;
    }
    if (word.size > text.size()) {
        return Reason::too_long;
    }
    // from_chars takes a minus sign but not a plus sign. Past the check
    // above, it takes every digit or reports the value out of range.
    const std::string_view number = text.substr(text.front() == '+' ? 1 : 0);
    if (std::from_chars(number.data(), std::to_address(number.end()), value).ec != std::errc()) {
        return out_of_range(text);
    }
    return std::nullopt;
}

Reason refused_reason(const Excerpt& word)
{
    const std::string_view text(word.text.data(), kept_size(word));
    return sign_and_digits(text) ? out_of_range(text) : Reason::not_a_number;
}

// Whole where it fits, else its first characters and "...". Words (one blank
// apart) are cut between words, the blank kept before the "...", so that no
// cut word passes for a whole one; a single word is cut inside, never inside
// a character or what is written for one (see form_of).
std::size_t write_quoted(std::ostream& out, const Excerpt& e, std::size_t columns)
{
    constexpr std::string_view cut = "...";
    const std::string_view text(e.text.data(), kept_size(e));
    const bool kept_whole = e.size == text.size();
    const std::size_t quotes = 2;
    const bool cut_short = !kept_whole || fit(text, false, columns - quotes).bytes < text.size();
    // The whole characters that fit, then of those the whole words, if any.
    std::size_t shown = cut_short ? fit(text, !kept_whole, columns - quotes - cut.size()).bytes : text.size();
    const std::size_t blank = text.substr(0, shown).rfind(' ');
    if (cut_short && blank != std::string_view::npos) {
        shown = blank + 1;
    }
    const std::string_view kept = text.substr(0, shown);
    std::size_t used = quotes;
    out << '"';
    for (std::size_t at = 0; at < kept.size();) {
        const Form c = form_of(kept, at, false);
        out.write(c.text.data(), static_cast<std::streamsize>(c.length));
        used += c.length;
        at += c.size;
    }
    if (cut_short) {
        out << cut;
        used += cut.size();
    }
    out << '"';
    return used;
}

std::size_t write_refused(std::ostream& err, bool count, std::int32_t k, std::int32_t T, const Excerpt& word,
                          Reason why)
{
    constexpr std::string_view named = ": ";
    constexpr std::string_view is = " is ";
    err << program_name;
    const std::size_t name = program_name.size() + name_answer(err, count, k, T);
    err << named;
    const std::size_t beside = name + named.size() + is.size() + reason_width(why);
    const std::size_t used = beside + write_quoted(err, word, screen_width - beside);
    err << is;
    write_reason(err, why);
    return used;
}

void write_input_ended(std::ostream& err, bool count, std::int32_t k, std::int32_t T)
{
    err << program_name;
    name_answer(err, count, k, T);
    err << ": ";
    write_reason(err, Reason::input_ended);
    err << std::endl;
}

bool is_space(std::istream::int_type c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(std::istream::int_type c)
{
    return c >= '0' && c <= '9';
}

void flush_tied(std::istream& in)
{
    if (std::ostream* tied = in.tie()) {
        tied->flush();
    }
}

} // namespace array_sort::dialogue_parts
