// wlc-webd: the web-server harness. Loads the plug-in with dlopen and serves
// JSON-RPC over HTTP on a loopback address.
#include <dlfcn.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <httplib.h>
#include <nlohmann/json.hpp>

using json = nlohmann::json;

namespace {

using query_fn = bool (*)(json const*, json*);

struct options {
    std::string root;
    std::string plugin;
    std::string host = "127.0.0.1";
    int port = 8080;
};

void usage() {
    std::fprintf(stderr, "usage: wlc-webd --root DIR --plugin PATH [--listen 127.0.0.1:PORT]\n");
}

bool parse_listen(std::string const& text, options& opt) {
    auto colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    opt.host = text.substr(0, colon);
    opt.port = std::atoi(text.c_str() + colon + 1);
    return opt.port > 0 && opt.port < 65536;
}

// The harness serves only the local machine: the plug-in trusts the identity
// the web server hands it, and until logins exist that identity is fixed.
bool is_loopback(std::string const& host) {
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    options opt;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--root" && i + 1 < argc) {
            opt.root = argv[++i];
        } else if (a == "--plugin" && i + 1 < argc) {
            opt.plugin = argv[++i];
        } else if (a == "--listen" && i + 1 < argc) {
            if (!parse_listen(argv[++i], opt)) {
                usage();
                return 2;
            }
        } else {
            usage();
            return 2;
        }
    }
    if (opt.root.empty() || opt.plugin.empty()) {
        usage();
        return 2;
    }
    if (!is_loopback(opt.host)) {
        std::fprintf(stderr, "wlc-webd: refusing to listen on %s: only loopback addresses are served\n",
                     opt.host.c_str());
        return 2;
    }
    ::setenv("WLC_DEVICE_ROOT", opt.root.c_str(), 1);
    std::signal(SIGPIPE, SIG_IGN);

    void* plugin = ::dlopen(opt.plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (plugin == nullptr) {
        std::fprintf(stderr, "wlc-webd: cannot load %s: %s\n", opt.plugin.c_str(), ::dlerror());
        return 1;
    }
    auto query = reinterpret_cast<query_fn>(::dlsym(plugin, "hubrpc2_rpc_query"));
    if (query == nullptr) {
        std::fprintf(stderr, "wlc-webd: %s has no hubrpc2_rpc_query\n", opt.plugin.c_str());
        return 1;
    }

    httplib::Server server;
    std::mutex plugin_mutex;  // the web server hands the plug-in one request at a time
    server.Post("/rpc", [&](httplib::Request const& http_req, httplib::Response& http_resp) {
        json request = json::parse(http_req.body, nullptr, false);
        if (request.is_discarded()) {
            http_resp.status = 400;
            http_resp.set_content(R"({"error":"request body is not JSON"})", "application/json");
            return;
        }
        if (request.is_object()) {
            json& args = request["args"];
            if (args.is_null()) args = json::object();
            if (args.is_object()) {
                args["user"] = json{{"name", "admin"}, {"hostname", http_req.remote_addr}, {"edit_mode", "CA"},
                                    {"sid", 1}};
            }
        }
        json reply;
        {
            std::lock_guard<std::mutex> lock(plugin_mutex);
            query(&request, &reply);
        }
        http_resp.status = 200;
        http_resp.set_content(reply.dump(), "application/json");
    });

    if (!server.bind_to_port(opt.host.c_str(), opt.port)) {
        std::fprintf(stderr, "wlc-webd: cannot listen on %s:%d\n", opt.host.c_str(), opt.port);
        return 1;
    }
    std::printf("listening on http://%s:%d/rpc\n", opt.host.c_str(), opt.port);
    std::fflush(stdout);
    server.listen_after_bind();
    return 0;
}
