// The configuration manager of the simulated device: hub target 3, query
// code 0x1400 (command texts and transactions, see datastore.h).
//
// Control verbs:
//   cfg_seed {datastore: "CA"|"RU"|"both", text | lines: [...]}
//        replaces the datastore(s) with the configuration of the text
//        (render's form) or of the change commands given one a line
//   cfg_dump {datastore}      {"text": the rendered configuration, "same": CA equals RU}
//   cfg_apply {text}          applies a query text as a frame would, without
//                             counting it: {"ok", "payload" | "payload_hex"}
//   cfg_refuse {nth, text}    refuses the nth query from now (1: the next) with text
//   cfg_refuse {pattern, text} refuses every query whose whole text matches the
//                             shell pattern (fnmatch: "*", "?", "[...]"), such
//                             as "*|OBJ_COPY|p1|*"
//   cfg_refuse {clear: true}  removes every refusal and the crafted length
//   cfg_length {length}       the next query's reply payload is cut or zero-padded
//                             to this length
//   cfg_commands              {"commands": the query texts received, in order}
//   cfg_counts                {"counts": {kind: n}}: kind is the operation
//                             ("OBJ_GET_BY_FILTER", ...) or "transaction"
//   cfg_log_clear             forgets the texts and counts
// At start both datastores take the running configuration the device saved
// in <root>/mnt/data/system/running_config (the candidate's uncommitted
// edits are dropped, and the device says so); only a root without one is
// seeded from the scenario's member "config" (change commands, one a line).
#include <fnmatch.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cfg/datastore.h"
#include "devsim.h"
#include "devsim_core.h"

namespace devsim::cfg {

namespace {

constexpr uint8_t kTarget = 3;
constexpr uint16_t kQueryCode = 0x1400;
constexpr uint8_t kRefused = 1;
constexpr char kRunningFile[] = "/mnt/data/system/running_config";
constexpr char kCandidateFile[] = "/mnt/data/system/candidate_config";

struct pattern_refusal {
    std::string pattern;
    std::string text;
};

struct faults {
    long nth = 0;  // queries left before the refused one (0: none armed)
    std::string nth_text;
    std::vector<pattern_refusal> patterns;
    std::optional<int64_t> length;
};

faults& armed() {
    static faults f;
    return f;
}

std::vector<std::string>& received() {
    static std::vector<std::string> log;
    return log;
}

std::map<std::string, long>& counts() {
    static std::map<std::string, long> c;
    return c;
}

// The kind of a query text: "transaction", or its operation.
std::string kind_of(std::string const& text) {
    if (text.compare(0, 3, "@A|") == 0) return "transaction";
    size_t hash = text.find("|#|");
    size_t start = hash == std::string::npos ? (text.compare(0, 2, "#|") == 0 ? 2 : std::string::npos) : hash + 3;
    if (start == std::string::npos) return "malformed";
    size_t end = text.find('|', start);
    std::string op = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (op == "OBJ_DEFAULT" && end != std::string::npos && text.compare(end, 11, "|OBJ_CREATE") == 0)
        return "OBJ_DEFAULT|OBJ_CREATE";
    return op;
}

reply answer(outcome const& o) {
    reply r;
    r.status = o.ok ? 0 : kRefused;
    r.payload = o.payload;
    if (o.text) r.payload.push_back('\0');
    return r;
}

reply on_query(frame const& f) {
    std::string text = f.text();
    received().push_back(text);
    ++counts()[kind_of(text)];
    auto& fl = armed();
    reply r;
    bool refused = false;
    if (fl.nth > 0 && --fl.nth == 0) {
        r = failure(kRefused, fl.nth_text + std::string(1, '\0'));
        refused = true;
    }
    for (auto const& p : fl.patterns) {
        if (refused) break;
        if (fnmatch(p.pattern.c_str(), text.c_str(), 0) == 0) {
            r = failure(kRefused, p.text + std::string(1, '\0'));
            refused = true;
        }
    }
    if (!refused) r = answer(apply(text));
    if (fl.length) {
        // The payload itself takes the crafted length (cut, or padded with zero
        // bytes), so the frame stays whole and the connection stays in step.
        r.payload.resize(static_cast<size_t>(*fl.length), '\0');
        fl.length.reset();
    }
    return r;
}

std::vector<std::string> stores_of(json const& req) {
    std::string name = req.value("datastore", std::string("CA"));
    if (name == "both") return {"CA", "RU"};
    if (name != "CA" && name != "RU") throw std::invalid_argument("datastore must be CA, RU or both");
    return {name};
}

json seed(json const& req) {
    std::string text;
    if (req.contains("lines")) {
        for (auto const& l : req.at("lines")) text += l.get<std::string>() + "\n";
    } else {
        text = req.value("text", std::string());
    }
    tree t;
    std::string error;
    if (!load(text, t, error)) return json{{"error", error}};
    auto stores = stores_of(req);
    bool both = stores.size() == 2;
    bool ru = both || stores.front() == "RU";
    if (!write_files(ru ? &t : nullptr, both || !ru ? &t : nullptr, error)) return json{{"error", error}};
    for (auto const& s : stores) datastore(s) = t;
    return json{{"ok", true}};
}

std::optional<std::string> read_file(std::string const& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The configuration the device starts with: the running configuration it
// saved, which is the candidate too (uncommitted edits do not outlive the
// device); a root without one starts from the scenario's "config" (change
// commands, one a line), or empty.
void start_configuration() {
    std::string const running_file = path(kRunningFile);
    std::optional<std::string> saved = read_file(running_file);
    if (!saved) {
        json lines = scenario().contains("config") ? scenario()["config"] : json::array();
        json r = seed(json{{"datastore", "both"}, {"lines", lines}});
        if (r.contains("error")) throw std::invalid_argument("scenario config: " + r["error"].get<std::string>());
        return;
    }
    tree t;
    std::string error;
    if (!load(*saved, t, error))
        throw std::runtime_error("saved configuration " + running_file + " does not load (" + error +
                                 "); --reset starts from the scenario");
    running() = t;
    candidate() = t;
    std::optional<std::string> edited = read_file(path(kCandidateFile));
    if (edited && *edited == render(t)) return;
    if (edited) std::fprintf(stderr, "wlc-devsim: uncommitted edits of the candidate configuration dropped\n");
    if (!write_files(nullptr, &t, error)) std::fprintf(stderr, "wlc-devsim: %s\n", error.c_str());
}

json refuse(json const& req) {
    auto& fl = armed();
    if (req.value("clear", false)) {
        fl = faults{};
        return json{{"ok", true}};
    }
    std::string text = req.value("text", std::string("refused"));
    if (req.contains("nth")) {
        long n = req.at("nth").get<long>();
        if (n < 1) return json{{"error", "nth counts from 1"}};
        fl.nth = n;
        fl.nth_text = text;
        return json{{"ok", true}};
    }
    if (req.contains("pattern")) {
        fl.patterns.push_back(pattern_refusal{req.at("pattern").get<std::string>(), text});
        return json{{"ok", true}};
    }
    return json{{"error", "cfg_refuse needs nth, pattern or clear"}};
}

devsim::module const cfg_module("configuration manager", [] {
    register_code(kTarget, kQueryCode, on_query);
    register_control("cfg_seed", seed);
    register_control("cfg_dump", [](json const& req) {
        auto stores = stores_of(req);
        return json{{"text", render(datastore(stores.front()))}, {"same", same(candidate(), running())}};
    });
    register_control("cfg_apply", [](json const& req) {
        outcome o = apply(req.at("text").get<std::string>());
        json out = {{"ok", o.ok}};
        if (o.text)
            out["payload"] = o.payload;
        else
            out["payload_hex"] = core::to_hex(o.payload);
        return out;
    });
    register_control("cfg_refuse", refuse);
    register_control("cfg_length", [](json const& req) {
        armed().length = req.at("length").get<int64_t>();
        return json{{"ok", true}};
    });
    register_control("cfg_commands", [](json const&) { return json{{"commands", received()}}; });
    register_control("cfg_counts", [](json const&) { return json{{"counts", counts()}}; });
    register_control("cfg_log_clear", [](json const&) {
        received().clear();
        counts().clear();
        return json{{"ok", true}};
    });
    // The families register their paths in their own inits: load after them.
    register_after_init([] {
        std::lock_guard<std::recursive_mutex> lock(state_mutex());
        start_configuration();
    });
});

}  // namespace

}  // namespace devsim::cfg
