// The rows of the audit log: which method names write which lines.
#pragma once

#include <string>

#include "core/json.h"

namespace weblog_audit {

struct audit_row {
    enum kind { equals, contains };
    kind test;
    char const* text;
    // Also written when the reply holds "error": deletions that went through
    // for some elements (the reply's "data" names those that were deleted).
    bool partial;
    // Null: the method writes nothing here.
    void (*write)(json const& req, json const& resp, json const& before);
};

// The first row whose test matches the method, or null.
audit_row const* find_row(std::string const& method);

}  // namespace weblog_audit
