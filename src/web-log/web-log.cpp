#include "web-log/web-log.h"

void log_web(json const& /*req*/, json const& /*resp*/, std::string const& /*method*/,
             method_table const& /*table*/, json const& /*before*/) {
    // The audit rows are filled in with the audit log itself.
}
