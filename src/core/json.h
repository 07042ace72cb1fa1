// The JSON value type of every request, reply and intermediate record.
// Objects keep their keys sorted, which fixes the order of every serialised reply.
#pragma once

#include <nlohmann/json.hpp>

using json = nlohmann::json;
