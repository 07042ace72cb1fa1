// Reply builders: a success fills the reply's "data", a failure its "error"
// with a numeric "status" and a "message" or a list of validation errors.
#pragma once

#include <string>
#include <vector>

#include "core/json.h"

// Writers: set one member of the reply and return the handler's result.
// The data (and the errors) are taken by value and moved into the reply: a
// caller that passes std::move(list) hands its list over without a copy; one
// that passes a value it keeps gets a copy, as before.
bool rpc_success(json& resp, json data);
bool rpc_generic_success(json& resp);
bool rpc_always_success(json const& req, json& resp);
bool rpc_error(json& resp, int status, std::string const& message);
bool rpc_generic_error(json& resp, std::string const& message);
bool rpc_internal_error(json& resp, std::string const& message);
bool rpc_errors_array(json& resp, json errors);
bool rpc_internal_errors_array(json& resp, json errors);
// The answer to a failed read: the status and message of the error object
// the reader left (such as rpc_error_invalid_header_len()), or status 500
// "no answer from the device" when it left none.
bool rpc_read_error(json& resp, json const& error);

// Value builders: return an error object {"message", "status"}.
json rpc_error_response(int status, std::string const& message);
json rpc_error_response_from_qiv(char const* text);
json rpc_error_invalid_header_len();
json rpc_error_invalid_not_aliquot();
json rpc_error_invalid_more_than_max();
json rpc_error_404();
json rpc_error_undefined_property_args();
json rpc_error_undefined_property_by_path(std::string const& path);
json rpc_error_undefined_property_of_args(char const* field);
json rpc_error_method_not_found(std::string const& method);
json rpc_error_different_type_expected(char const* actual, char const* expected);
json rpc_error_incorrect_type(char const* field, char const* type);
json rpc_error_rcode_not_ok(int rcode);
json rpc_error_invalid_parameter_value(std::string const& param, std::string const& value,
                                       std::vector<std::string> const& valid);
