// The configuration's time of day: "HH:MM" in commands and in the datastore,
// the 2-byte QIVconfig_time_s (hours, then minutes) in records.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

#include "cfg/schema.h"
#include "qivconfig_text.h"

namespace devsim::cfg {

// "HH:MM" with 0 <= HH < 24 and 0 <= MM < 60.
inline bool parse_time_of_day(std::string const& text, QIVconfig_time_s& out) {
    if (text.size() != 5 || text[2] != ':') return false;
    for (size_t i : {0u, 1u, 3u, 4u})
        if (text[i] < '0' || text[i] > '9') return false;
    int const hour = std::atoi(text.substr(0, 2).c_str());
    int const minute = std::atoi(text.substr(3, 2).c_str());
    if (hour >= 24 || minute >= 60) return false;
    out.hour = static_cast<uint8_t>(hour);
    out.minute = static_cast<uint8_t>(minute);
    return true;
}

// A text attribute that holds a time of day.
inline attr_desc time_of_day_attr(std::string name, std::string default_value) {
    attr_desc a = text_attr(std::move(name), 5, std::move(default_value));
    a.check = [](std::string const& value, std::string& why) {
        QIVconfig_time_s t{};
        if (parse_time_of_day(value, t)) return true;
        why = "invalid time of day";
        return false;
    };
    return a;
}

// Writes the record form of text at `at` (left zero when text is no time).
inline void put_time_of_day(unsigned char* at, std::string const& text) {
    QIVconfig_time_s t{};
    if (parse_time_of_day(text, t)) std::memcpy(at, &t, sizeof t);
}

}  // namespace devsim::cfg
