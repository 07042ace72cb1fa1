// A reader of the push channel for tests: listens on a Unix stream socket,
// accepts one connection at a time and splits what arrives at NUL bytes.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

class push_reader {
public:
    // Listens on the given absolute socket path (removed first).
    explicit push_reader(std::string const& path);
    ~push_reader();
    push_reader(push_reader const&) = delete;
    push_reader& operator=(push_reader const&) = delete;

    // Waits up to timeout_ms (in total) for `count` messages on the current
    // connection (accepting one when there is none) and returns those that came.
    std::vector<std::string> read_messages(size_t count, int timeout_ms = 5000);
    // Bytes received after the last complete message.
    std::string const& pending() const { return buffer_; }
    void close();

private:
    int listen_fd_ = -1;
    int client_fd_ = -1;
    std::string path_;
    std::string buffer_;
};

}  // namespace testing_support
