// The catalogue of one name library: numbered names read from a file of the
// device root, one "<number> <name>" a line (the name is the rest of the
// line). The file is read again on every call, so a changed catalogue is
// seen at once.
#pragma once

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace numbered_names {

inline std::map<int, std::string>& read(char const* file) {
    static std::map<int, std::string> names;
    names.clear();
    char const* root = std::getenv("WLC_DEVICE_ROOT");
    std::ifstream in(std::string(root == nullptr ? "" : root) + "/etc/names/" + file);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        int number = 0;
        std::string name;
        if (!(fields >> number)) continue;
        std::getline(fields >> std::ws, name);
        if (!name.empty()) names[number] = name;
    }
    return names;
}

inline int last(char const* file) {
    auto const& names = read(file);
    return names.empty() ? 0 : names.rbegin()->first;
}

inline char const* name(char const* file, int number) {
    auto const& names = read(file);
    auto it = names.find(number);
    return it == names.end() ? nullptr : it->second.c_str();
}

}  // namespace numbered_names
