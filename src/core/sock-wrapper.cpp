/*
 * Opens and closes the IPC hub socket and the messaging handle for the wrapper templates. The
 * socket is connected on first use and then reused until close() resets it.
 */
#include "core/sock-wrapper.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "core/log.h"
#include "ipchub.h"

namespace nweb {

template <>
int sock_wrapper<int>::sock() {
    if (fd >= 0) return fd;
    fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying one byte less than the array keeps the final zero of the cleared structure as
    // terminator.
    std::strncpy(address.sun_path, IPCHUB_SOCKET_PATH, sizeof address.sun_path - 1);
    int rc = -1;
    if (fd >= 0) {
        set_socket_nonblocking(fd);
        rc = socket_connect_timeo(fd, &address, 1000);
    }
    if (rc != 0) {
        WEB_LOG_ERROR("sock_wrapper: connect errcode %d (fd=%d)", rc, fd);
        // close() resets fd to -1, so a failed connect returns -1 and the next call tries again.
        close();
    }
    WEB_LOG_DEBUG("sock_wrapper: opened new fd=%d path='%s'", fd, address.sun_path);
    return fd;
}

template <>
void sock_wrapper<int>::close() {
    WEB_LOG_DEBUG("sock_wrapper: closing fd=%d", fd);
    if (fd >= 0) ::close(fd);
    fd = -1;
}

template <>
nipc_wrapper<nipc_data*>::nipc_wrapper() {
    nipc_opts options{};
    nipc_opts_init(&options, 1);
    options.log = nipc_log_syslog;
    nipc_data* opened = nullptr;
    // On failure handle keeps its null initial value.
    if (nipc_init(2, 1, &options, &opened)) handle = opened;
}

template <>
nipc_wrapper<nipc_data*>::~nipc_wrapper() {
    nipc_deinit(handle);
}

}  // namespace nweb
