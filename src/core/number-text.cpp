/*
 * Reads a decimal int by hand in one pass over the text, and gives the message that belongs to
 * each outcome.
 */
#include "core/number-text.h"

#include <cctype>
#include <climits>

number_text parse_int_text(std::string const& text, int& out, bool whole) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    size_t digits = i;
    long long value = 0;
    bool overflow = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        if (!overflow) value = value * 10 + (text[i] - '0');
        // 2147483648 is still let through, since with a minus sign it is INT_MIN; from 2147483649
        // on the adding stops, so a long run of digits cannot overflow value.
        if (value > static_cast<long long>(INT_MAX) + 1) overflow = true;
    }
    // Reached by an empty text, blanks alone or a lone sign.
    if (i == digits) return number_text::not_a_number;
    if (whole && i != text.size()) return number_text::not_a_number;
    if (negative) value = -value;
    if (overflow || value > INT_MAX || value < INT_MIN) return number_text::out_of_range;
    out = static_cast<int>(value);
    return number_text::ok;
}

char const* number_text_message(number_text result) {
    switch (result) {
        case number_text::not_a_number:
            return "Not a valid number";
        case number_text::out_of_range:
            return "Number out of range";
        case number_text::ok:
            break;
    }
    return "";
}
