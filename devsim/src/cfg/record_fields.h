// Writers of record fields for the family encoders: little-endian numbers
// and NUL-terminated texts cut to their width (the record is zeroed before
// an encoder runs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace devsim::cfg {

inline void put_text(unsigned char* at, size_t width, std::string const& text) {
    std::memcpy(at, text.data(), text.size() < width - 1 ? text.size() : width - 1);
}

template <typename T>
void put_number(unsigned char* at, T value) {
    std::memcpy(at, &value, sizeof value);  // the device and the simulator are little-endian
}

}  // namespace devsim::cfg
