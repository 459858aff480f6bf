// Prints, in hex, one a line, each code point that a message writes as
// <U+...>, for code_points.py to compare with Python's Unicode tables.

#include "dialogue_parts.hpp"

#include <iostream>

int main()
{
    constexpr char32_t last = 0x10ffff;
    std::cout << std::hex << std::uppercase;
    for (char32_t code = 0; code <= last; ++code) {
        if (array_sort::dialogue_parts::named_by_code_point(code)) {
            std::cout << static_cast<unsigned int>(code) << '\n';
        }
    }
}
