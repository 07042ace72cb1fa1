/*
 * Answers the hub's requests by their text and builds the plug-in requests that cause them. The
 * constructor installs one responder, which looks through the tables that answer(), drop() and
 * refuse() fill, all under mutex_, so a test can change them between calls. call() sends a request
 * through the entry point or straight to a handler, and sent() then tells what reached the hub.
 */
#include "support/keyed_hub.h"

#include "core/sock-wrapper.h"

namespace testing_support {

nlohmann::json hub_test_user(std::string const& edit_mode) {
    return {{"name", "alice"}, {"hostname", "198.51.100.7"}, {"edit_mode", edit_mode}, {"sid", 7}};
}

keyed_hub::keyed_hub() {
    hub_.set_responder([this](hub_request const& r) {
        // The lock is held while `rule` and `otherwise` run too, so neither may call answer(),
        // drop() or refuse(), which take it again; a rule writes to answers_ directly.
        std::lock_guard<std::mutex> lock(mutex_);
        if (accounting && r.header.target == 49) return ok_reply(std::string(4, '\0'));
        std::string const text = r.text();
        // Drops are looked up first: a text given to both drop() and refuse() is dropped until
        // clear_drops(), and refused after that.
        if (dropped_.count(text) != 0) return hub_reply{0, "", -1, true};
        auto refusal = refused_.find(text);
        if (refusal != refused_.end()) return hub_reply{1, refusal->second + std::string(1, '\0'), -1, false};
        if (rule)
            if (auto own = rule(text)) return *own;
        auto it = answers_.find(text);
        if (it != answers_.end()) return it->second;
        return otherwise ? otherwise(text) : ok_reply();
    });
}

void keyed_hub::answer(std::string const& text, hub_reply reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_[text] = std::move(reply);
}

void keyed_hub::drop(std::string const& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    dropped_.insert(text);
}

void keyed_hub::clear_drops() {
    std::lock_guard<std::mutex> lock(mutex_);
    dropped_.clear();
}

void keyed_hub::refuse(std::string const& text, std::string const& reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    refused_[text] = reason;
}

nlohmann::json keyed_hub::request(std::string const& method, nlohmann::json args, std::string const& edit_mode) const {
    // Replaces a "user" the caller put into args.
    args["user"] = hub_test_user(edit_mode);
    if (!breadcrumbs.empty()) args["breadcrumbs"] = breadcrumbs;
    return {{"method", prefix + method}, {"args", std::move(args)}};
}

nlohmann::json keyed_hub::call(std::string const& method, nlohmann::json args, std::string const& edit_mode) {
    return serve(request(method, std::move(args), edit_mode));
}

nlohmann::json keyed_hub::call(bool (*handler)(nlohmann::json const&, nlohmann::json&), nlohmann::json args) {
    args["user"] = {{"edit_mode", "CA"}};
    nlohmann::json resp = nlohmann::json::object();
    // The handler is called without the entry point, so the lock is taken here. Its return value
    // is not kept; a test sees only the reply.
    std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
    handler(nlohmann::json{{"args", args}}, resp);
    return resp;
}

texts keyed_hub::sent(uint8_t target, size_t first) const {
    texts out;
    auto const all = hub_.requests();
    // A `first` at or past the number of requests gives an empty list.
    for (size_t i = first; i < all.size(); ++i)
        if (all[i].header.target == target) out.push_back(all[i].text());
    return out;
}

}  // namespace testing_support
