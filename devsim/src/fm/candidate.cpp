#include "fm/fm.h"

namespace devsim::fm {

std::string load_candidate(std::string const& /*text*/) { return "configuration manager not available"; }

}  // namespace devsim::fm
