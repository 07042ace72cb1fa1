// Value tables of the configuration records: an enumerated field shown as a
// word through a static table of value/text pairs, and a number field whose
// "unset" value is shown as the empty text. The record readers of the
// network families (access lists, VRRP, bridge DHCP options) share them, and
// the profile families read their record library's word tables with them.
#pragma once

#include <cstddef>
#include <string>

namespace nweb {
namespace utils {

template <typename E>
struct value_text {
    E value;
    char const* text;
};

// The text paired with value; a value the table does not hold shows as the
// text of the table's first pair. Any table of {value, text} pairs serves
// (the record libraries' word tables too).
template <typename Pair, size_t N, typename E>
std::string text_of_value(Pair const (&table)[N], E value) {
    static_assert(N > 0, "a value table holds at least one pair");
    for (auto const& pair : table)
        if (pair.value == value) return pair.text;
    return table[0].text;
}

// The number in decimal, or "" when it holds the field's unset value.
template <typename N>
std::string decimal_unless_unset(N value, N unset) {
    return value == unset ? std::string() : std::to_string(value);
}

}  // namespace utils
}  // namespace nweb
