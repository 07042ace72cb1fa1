// A fault of the file system for tests of code in this process: while a
// failing_stat lives, stat() of its path fails with its error (every other
// path, and every other process, sees the real status).
#pragma once

#include <string>

namespace testing_support {

class failing_stat {
public:
    failing_stat(std::string path, int error);
    ~failing_stat();
    failing_stat(failing_stat const&) = delete;
    failing_stat& operator=(failing_stat const&) = delete;
};

}  // namespace testing_support
