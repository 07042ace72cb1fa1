/*
 * Answers framed JSON requests on a local socket by passing each to the handler registered under
 * its manager name. Each request that can be read is recorded first, then checked against the
 * injected faults, and reaches its handler only if no fault matches or the fault asks for it.
 * Handlers, faults and the call record share one registry, which two control verbs fill with
 * faults and read back.
 */
#include "nipc_mgr.h"

#include <map>
#include <vector>

#include "nipc_call.h"

namespace devsim {
namespace {

struct fault {
    std::string manager;
    std::string op;  // empty: every operation
    json reply;
    int count = 1;
    bool served = false;  // the handler runs first, its answer lost
};

struct registry {
    std::map<std::string, manager_handler> managers;
    std::vector<fault> faults;
    std::vector<json> calls;
};

registry& reg() {
    // Built on first use, so a static initialiser in another source file can register a manager
    // whatever the initialisation order.
    static registry r;
    return r;
}

std::string text_member(json const& obj, char const* key) {
    auto it = obj.find(key);
    return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}

json call_handler(json const& request);

json answer(json const& request) {
    std::lock_guard<std::recursive_mutex> lock(state_mutex());
    registry& r = reg();
    std::string manager = text_member(request, "manager");
    std::string op = text_member(request, "op");
    r.calls.push_back(request);
    // The first match in order of arrival wins, so an earlier fault without an op hides later ones
    // for that manager.
    for (auto it = r.faults.begin(); it != r.faults.end(); ++it) {
        if (it->manager != manager || (!it->op.empty() && it->op != op)) continue;
        // Copied out because the erase below invalidates the iterator.
        json reply = it->reply;
        bool const served = it->served;
        // A count of 2 drops to 1 and stays, then reaches 0 and is erased; 0 or less still serves
        // once.
        if (--it->count <= 0) r.faults.erase(it);
        if (served) call_handler(request);
        return reply;
    }
    return call_handler(request);
}

json call_handler(json const& request) {
    registry& r = reg();
    std::string const manager = text_member(request, "manager");
    auto handler = r.managers.find(manager);
    if (handler == r.managers.end()) return json{{"error", "unknown manager"}};
    try {
        json reply = handler->second(request);
        // A handler returning null or a bare value becomes an error, so the client always gets an
        // object here.
        return reply.is_object() ? reply : json{{"error", "manager gave no answer"}};
    } catch (std::exception const& e) {
        return json{{"error", e.what()}};
    }
}

void serve(int fd) {
    json request;
    if (!nipc_read_frame(fd, request, kNipcCallTimeoutMs)) return;
    nipc_write_frame(fd, answer(request));
}

module const nipc_module("manager socket", [] {
    register_listener("/var/sockets/nipc_mgr.sock", serve);
    register_control("manager_fault", [](json const& req) {
        fault f;
        f.manager = text_member(req, "manager");
        f.op = text_member(req, "op");
        f.reply = req.contains("reply") ? req["reply"] : json{{"rc", -1}};
        f.count = req.contains("count") ? req["count"].get<int>() : 1;
        f.served = req.contains("served") && req["served"].is_boolean() && req["served"].get<bool>();
        if (f.manager.empty()) return json{{"error", "manager missing"}};
        reg().faults.push_back(f);
        return json{{"ok", true}};
    });
    register_control("manager_calls", [](json const& req) {
        std::string manager = text_member(req, "manager");
        json calls = json::array();
        // Without a manager name, every recorded call is listed, oldest first.
        for (auto const& c : reg().calls)
            if (manager.empty() || text_member(c, "manager") == manager) calls.push_back(c);
        return json{{"calls", calls}};
    });
});

}  // namespace

void register_manager(std::string const& name, manager_handler handler) {
    std::lock_guard<std::recursive_mutex> lock(state_mutex());
    // Registering a name again replaces its handler.
    reg().managers[name] = std::move(handler);
}

}  // namespace devsim
