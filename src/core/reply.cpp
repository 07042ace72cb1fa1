/*
 * Builds the success and error members of a reply. The writers set one member, leave the others as
 * they are, and return the handler's result, so a handler can end with a return of the call. The
 * value builders return just the error object, for code such as the record readers that has no
 * reply at hand.
 */
#include "core/reply.h"

namespace {
// Also precedes the length errors below, which are found on this side and not sent by the device.
const char kQivPrefix[] = "invalid response from qiv ref mgr: ";
}

bool rpc_success(json& resp, json data) {
    resp["data"] = std::move(data);
    return true;
}

bool rpc_generic_success(json& resp) {
    // Every inner pair starts with a string, so the JSON library reads the list as an object and
    // not as an array of arrays.
    json value = {{"message", "ok"}, {"status", 200}};
    resp["data"] = std::move(value);
    return true;
}

// Has the shape of a request handler, for a method that answers "ok" whatever it is asked.
bool rpc_always_success(json const& /*req*/, json& resp) { return rpc_generic_success(resp); }

bool rpc_error(json& resp, int status, std::string const& message) {
    json value = rpc_error_response(status, message);
    resp["error"] = std::move(value);
    return false;
}

bool rpc_generic_error(json& resp, std::string const& message) { return rpc_error(resp, 400, message); }

bool rpc_internal_error(json& resp, std::string const& message) { return rpc_error(resp, 500, message); }

bool rpc_errors_array(json& resp, json errors) {
    // This error carries "errors" in place of "message", so rpc_read_error would not recognise it
    // and would answer with its own 500.
    json value = {{"errors", std::move(errors)}, {"status", 400}};
    resp["error"] = std::move(value);
    return false;
}

bool rpc_internal_errors_array(json& resp, json errors) {
    json value = {{"errors", std::move(errors)}, {"status", 500}};
    resp["error"] = std::move(value);
    return false;
}

json rpc_error_response(int status, std::string const& message) {
    return json{{"message", message}, {"status", status}};
}

bool rpc_read_error(json& resp, json const& error) {
    // The order of the tests matters: error is const, and reading a missing key of a const object
    // is undefined, so contains() must come before each access. Only status and message are
    // carried over; other members are dropped.
    if (error.is_object() && error.contains("status") && error["status"].is_number_integer() &&
        error.contains("message") && error["message"].is_string())
        return rpc_error(resp, error["status"].get<int>(), error["message"].get<std::string>());
    return rpc_internal_error(resp, "no answer from the device");
}

json rpc_error_response_from_qiv(char const* text) {
    // A null text counts as empty, since a std::string must not be built from a null pointer.
    return rpc_error_response(500, std::string(kQivPrefix) + (text != nullptr ? text : ""));
}

json rpc_error_invalid_header_len() { return rpc_error_response_from_qiv("invalid header len"); }
json rpc_error_invalid_not_aliquot() { return rpc_error_response_from_qiv("not_aliquot"); }
json rpc_error_invalid_more_than_max() { return rpc_error_response_from_qiv("more_than_max"); }
json rpc_error_404() { return rpc_error_response(404, "not found"); }
json rpc_error_undefined_property_args() { return rpc_error_response(400, "undefined field `args`"); }

json rpc_error_undefined_property_by_path(std::string const& path) {
    return rpc_error_response(400, "undefined field `" + path + "`");
}

json rpc_error_undefined_property_of_args(char const* field) {
    return rpc_error_response(400, std::string("undefined field `args.") + field + "`");
}

json rpc_error_method_not_found(std::string const& method) {
    return rpc_error_response(400, "method `" + method + "` not found");
}

json rpc_error_different_type_expected(char const* actual, char const* expected) {
    // The arguments come as actual, then expected, but the text has them reversed: ("string",
    // "array") gives "Type array expected, actual type: string".
    return rpc_error_response(400, std::string("Type ") + expected + " expected, actual type: " + actual);
}

json rpc_error_incorrect_type(char const* field, char const* type) {
    return rpc_error_response(400, std::string("invalid type of field `args.") + field + "`. Type should be " + type);
}

json rpc_error_rcode_not_ok(int rcode) { return rpc_error_response(400, "rcode is '" + std::to_string(rcode) + "'"); }

json rpc_error_invalid_parameter_value(std::string const& param, std::string const& value,
                                       std::vector<std::string> const& valid) {
    // With the valid values a and b the text ends in "[a,b]"; an empty list gives "[]".
    std::string text = "parameter '" + param + "' has invalid value '" + value + "'. Valid values: [";
    for (size_t i = 0; i < valid.size(); ++i) {
        if (i > 0) text += ",";
        text += valid[i];
    }
    text += "]";
    return rpc_error_response(400, text);
}
