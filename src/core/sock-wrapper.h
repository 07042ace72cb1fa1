// Process-wide wrappers of the IPC hub socket and of the messaging library.
#pragma once

#include <mutex>

#include "nipc.h"

namespace nweb {

// A lazily connected IPC hub socket. The mutex is the lock of whoever uses the
// socket: the dispatcher holds the main wrapper's mutex for a whole request,
// and other threads take it around their own exchange. The wrapper itself
// never takes it.
template <typename Fd>
class sock_wrapper {
public:
    sock_wrapper() = default;
    sock_wrapper(sock_wrapper const&) = delete;
    sock_wrapper& operator=(sock_wrapper const&) = delete;
    ~sock_wrapper() {
        if (fd >= 0) close();
    }

    // The connected descriptor, opened on first use; -1 when it cannot be opened.
    Fd sock();
    void close();

    std::mutex mutex;
    Fd fd = -1;
};

// The handle of the device's messaging library, opened at load and closed at unload.
template <typename Handle>
class nipc_wrapper {
public:
    nipc_wrapper();
    nipc_wrapper(nipc_wrapper const&) = delete;
    nipc_wrapper& operator=(nipc_wrapper const&) = delete;
    ~nipc_wrapper();

    Handle handle = nullptr;
};

template <>
int sock_wrapper<int>::sock();
template <>
void sock_wrapper<int>::close();
template <>
nipc_wrapper<nipc_data*>::nipc_wrapper();
template <>
nipc_wrapper<nipc_data*>::~nipc_wrapper();

}  // namespace nweb

nweb::sock_wrapper<int>& get_sock_wrapper();
nweb::sock_wrapper<int>& get_sock_wrapper_show_techsupport();
nweb::nipc_wrapper<nipc_data*>& get_nipc_wrapper();
