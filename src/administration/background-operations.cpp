#include "administration/background-operations.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>

#include "core/checks.h"
#include "core/log.h"
#include "core/reply.h"

std::mutex rexd_operations_mutex;
std::vector<rexd_operation> rexd_operations;

namespace {

unsigned long thread_id_of(pthread_t t) { return static_cast<unsigned long>(t); }

// Takes every signal still pending for the worker before it ends, so that a
// cancel that arrived after the run closed its signal descriptor is consumed
// here and never acted upon.
void drain_pending_signals() {
    sigset_t all;
    sigfillset(&all);
    timespec none{0, 0};
    for (int i = 0; i < 64; ++i) {
        sigset_t pending;
        sigemptyset(&pending);
        if (sigpending(&pending) != 0) return;
        bool any = false;
        for (int s = 1; s < NSIG; ++s) {
            if (s != SIGKILL && s != SIGSTOP && sigismember(&pending, s) == 1) any = true;
        }
        if (!any) return;
        if (sigtimedwait(&all, nullptr, &none) < 0) return;
    }
}

void* rexd_worker(void* arg) {
    std::unique_ptr<rexd_ctx> ctx(static_cast<rexd_ctx*>(arg));
    unsigned long self = thread_id_of(pthread_self());
    // Nothing may leave the worker: an escaping exception would end the host.
    try {
        remote_execution(*ctx, 0);
    } catch (std::exception const& e) {
        WEB_LOG_ERROR("background operation failed: %s", e.what());
    } catch (...) {
        WEB_LOG_ERROR("background operation failed");
    }
    try {
        remove_rexd_operation(self);
    } catch (...) {
        WEB_LOG_ERROR("failed to remove background operation");
    }
    drain_pending_signals();
    return nullptr;
}

}  // namespace

void add_rexd_operation(rexd_operation const& op) { rexd_operations.push_back(op); }

void remove_rexd_operation(unsigned long const& id) {
    unsigned long const key = id;  // id may refer into the list itself
    std::lock_guard<std::mutex> lock(rexd_operations_mutex);
    rexd_operations.erase(std::remove_if(rexd_operations.begin(), rexd_operations.end(),
                                         [key](rexd_operation const& op) { return op.id == key; }),
                          rexd_operations.end());
}

bool is_file_busy(std::string const& file) {
    std::lock_guard<std::mutex> lock(rexd_operations_mutex);
    return std::any_of(rexd_operations.begin(), rexd_operations.end(),
                       [&file](rexd_operation const& op) { return op.file == file; });
}

json get_rexd_operations_by_type(std::string const& type) {
    json result = json::array();
    std::lock_guard<std::mutex> lock(rexd_operations_mutex);
    for (auto const& op : rexd_operations) {
        if (op.type == type) result.push_back({{"id", op.id}, {"type", op.type}, {"name", op.name}});
    }
    return result;
}

bool find_rexd_operation(unsigned long id, rexd_operation& out) {
    std::lock_guard<std::mutex> lock(rexd_operations_mutex);
    for (auto const& op : rexd_operations) {
        if (op.id == id) {
            out = op;
            return true;
        }
    }
    return false;
}

unsigned long start_rexd_operation(rexd_ctx const& ctx) {
    auto copy = std::make_unique<rexd_ctx>(ctx);

    // The new thread inherits the creator's mask: block everything around the
    // creation so that the worker never runs a moment with signals open.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread{};
    int rc = pthread_create(&thread, &attr, rexd_worker, copy.get());
    pthread_attr_destroy(&attr);

    pthread_sigmask(SIG_SETMASK, &previous, nullptr);

    if (rc != 0) throw std::runtime_error(std::string("failed to start background operation: ") + std::strerror(rc));
    copy.release();  // owned by the worker now
    return thread_id_of(thread);
}

unsigned long start_and_add_rexd_operation(rexd_ctx const& ctx, rexd_operation op) {
    std::lock_guard<std::mutex> lock(rexd_operations_mutex);
    op.id = start_rexd_operation(ctx);
    add_rexd_operation(op);
    return op.id;
}

bool rpc_background_operations_get_all(json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args.type", ""}})) return false;
    return rpc_success(resp, get_rexd_operations_by_type(req["args"]["type"].get<std::string>()));
}

bool rpc_interupt_background_operation_by_thread(json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args.ids", json::array()}})) return false;
    json result = {{"success", json::array()}, {"error", json::array()}};
    for (auto const& element : req["args"]["ids"]) {
        // A non-string element or a text without a number throws; the
        // dispatcher answers it, and the ids before it stay handled.
        unsigned long long id = std::stoull(element.get<std::string>(), nullptr, 10);
        bool sent = false;
        {
            std::lock_guard<std::mutex> lock(rexd_operations_mutex);
            for (auto const& op : rexd_operations) {
                if (op.id != id) continue;
                // The entry is still listed, so its worker has not yet ended
                // and the thread id is valid.
                sent = pthread_kill(static_cast<pthread_t>(op.id), SIGINT) == 0;
                break;
            }
        }
        result[sent ? "success" : "error"].push_back(element);
    }
    return rpc_success(resp, result);
}
