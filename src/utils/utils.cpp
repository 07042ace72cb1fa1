#include "utils/utils.h"

char const* node_as_char(json const& node) { return node.get_ref<std::string const&>().c_str(); }
