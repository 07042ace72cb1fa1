#include "cfg/datastore.h"
#include "fm/fm.h"

namespace devsim::fm {

// A configuration file replaces the candidate as a whole, or not at all.
std::string load_candidate(std::string const& text) {
    cfg::tree loaded;
    std::string error;
    if (!cfg::load(text, loaded, error)) return error.empty() ? std::string("invalid configuration") : error;
    if (!cfg::write_files(nullptr, &loaded, error)) return error;
    cfg::candidate() = std::move(loaded);
    return std::string();
}

}  // namespace devsim::fm
