// Building device records byte by byte for the scripted hub: little-endian
// numbers, fields put at their offsets, noise in the bytes a reader must not
// look at, and the 36-byte address form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace testing_support {

inline std::string le(uint64_t value, size_t width) {
    std::string out;
    for (size_t i = 0; i < width; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    return out;
}

// A signed 32-bit number, little-endian.
inline std::string i32(int32_t value) { return le(static_cast<uint32_t>(value), 4); }

inline void put(std::string& record, size_t offset, std::string const& bytes) {
    record.replace(offset, bytes.size(), bytes);
}

inline std::string noise(size_t size) { return std::string(size, 'Z'); }

// The 36-byte address form: u32 version 1, then the four bytes of a.b.c.d.
inline std::string ipv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    std::string r =
        le(1, 4) + std::string{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), static_cast<char>(d)};
    r.resize(36, '\0');
    return r;
}

// The 514-byte VLAN bit field holding `vlans`: VLAN v is bit v % 8 of byte
// v / 8, the least significant bit first.
inline std::string vlan_bit_field(std::initializer_list<unsigned> vlans) {
    std::string field(514, '\0');
    for (unsigned v : vlans) field[v / 8] = static_cast<char>(field[v / 8] | (1 << (v % 8)));
    return field;
}

}  // namespace testing_support
