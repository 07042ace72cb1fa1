// "core.generate_name_with_prefix": a proposed name for a new object, the
// prefix followed by eight random hexadecimal digits. Nothing is reserved.
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "core/checks.h"
#include "core/json.h"
#include "core/reply.h"
#include "utils/utils.h"

std::string generate_name_from_uuid(char const* prefix) {
    // A fresh generator, seeded from the system's random device, on every call.
    boost::uuids::random_generator generator;
    std::string text = boost::uuids::to_string(generator());
    return std::string(prefix) + text.substr(0, text.find('-'));
}

bool rpc_get_available_name(json const& req, json& resp) {
    if (!check_contains(req, resp, json{{"args", json::object()}, {"args.prefix", ""}})) return false;
    std::string name = generate_name_from_uuid(node_as_char(req["args"]["prefix"]));
    return rpc_success(resp, json{{"available_name", name}});
}
