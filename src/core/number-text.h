// Reading a decimal integer from request text, without exceptions.
//
// The number is read as the standard library's text-to-int conversion reads
// it: leading blanks, an optional sign, then the digits up to the first other
// character. With `whole`, that other character must be the end of the text.
#pragma once

#include <string>

enum class number_text { ok, not_a_number, out_of_range };

// out is set only when the result is ok; the number must fit a 32-bit int.
number_text parse_int_text(std::string const& text, int& out, bool whole);

// "Not a valid number" and "Number out of range"; "" for ok.
char const* number_text_message(number_text result);
