// A slow file for tests of code in this process: while a held_read lives,
// reads of its file stop once `after` bytes of it were read, and go on when
// the test calls release(). Every other file, and every other process, reads
// as usual.
#pragma once

#include <cstddef>
#include <string>

namespace testing_support {

class held_read {
public:
    held_read(std::string const& path, size_t after);
    ~held_read();
    held_read(held_read const&) = delete;
    held_read& operator=(held_read const&) = delete;

    // Lets every read of the file go on.
    void release();
};

}  // namespace testing_support
