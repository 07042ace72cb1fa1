// Sets TZ for the life of the object and restores it afterwards (the plug-in
// runs in the test's process, so its local-time conversions follow TZ).
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace testing_support {

class time_zone {
public:
    explicit time_zone(char const* tz) {
        if (char const* old = std::getenv("TZ")) {
            had_ = true;
            old_ = old;
        }
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~time_zone() {
        if (had_)
            ::setenv("TZ", old_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    time_zone(time_zone const&) = delete;
    time_zone& operator=(time_zone const&) = delete;

private:
    bool had_ = false;
    std::string old_;
};

}  // namespace testing_support
