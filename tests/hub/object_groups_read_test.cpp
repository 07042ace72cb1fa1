// Object-group reads against a scripted hub that answers the JSON queries
// with hand-written texts: the served shape of every member form, the
// content-filter merge and its failures, and the refusal of unknown types.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "configuration/object-groups/object-groups.h"
#include "core/hub-rpc2.h"
#include "core/sock-wrapper.h"
#include "support/keyed_hub.h"

using testing_support::hub_reply;
using texts = std::vector<std::string>;

namespace {

// The same text is the key of a prepared answer and the request a test expects. The object is a
// group type, or cf-vendors and cf-categories for the parts of a content filter.
std::string query(std::string const& object) { return "@JSON|CA|object-group|" + object + "|#|OBJ_GET|all"; }

// Answers are keyed by query text, so they do not depend on request order and can be fetched
// repeatedly. A query without an answer gets the refusal set in the constructor, which is how
// tests express a failing read.
class object_group_reads : public testing_support::keyed_hub {
protected:
    object_group_reads() {
        accounting = false;
        // Adding the character '\0' puts a real terminator into the payload; the literal "\0"
        // would add nothing.
        otherwise = [](std::string const&) { return hub_reply{1, std::string("unknown path") + '\0', -1, false}; };
    }
    void answer(std::string const& object, std::string const& text, uint8_t status = 0) {
        keyed_hub::answer(query(object), text + '\0', status);
    }
    bool read(json& out, std::string const& type) {
        json error;
        return read(out, type, error);
    }
    // Resets out first, so nothing of an earlier read survives, and holds the lock over the whole
    // read, which for content filters takes three queries.
    bool read(json& out, std::string const& type, json& error) {
        out = json::array();
        std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
        return get_object_groups(out, "CA", type, error);
    }
    // Takes args by value, so the user block is added to a copy. Its edit_mode has to be CA
    // because the answers are stored under queries that carry CA.
    bool call(std::string const& method, json args, json& resp) {
        args["user"] = {{"name", "alice"}, {"hostname", "192.0.2.1"}, {"edit_mode", "CA"}};
        json req = {{"method", method}, {"args", args}};
        resp = json::object();
        return hubrpc2_rpc_query(&req, &resp);
    }
};

TEST_F(object_group_reads, members_in_their_served_form) {
    // Both texts are parsed before use, so key order in them is irrelevant, but array order
    // counts. Ids come in byte order, which puts the blank one first and "U1" before "u2".
    struct row {
        char const* name;
        char const* type;
        char const* answer;
        char const* served;
    } const rows[] = {
        {"no groups", "networks", "{}", "[]"},
        {"network ranges and prefixes; lists given as objects come sorted", "networks",
         R"({"n1": {"description": "office", "unknown": 1,
                    "ipranges": {"u2 10.0.0.1-10.0.0.9": {}, "U1 10.0.0.5": {}, "u3": {}, "   ": {}},
                    "prefixes": {"0 192.168.1.0/24": {}, "u4  2001:db8::/32": {}, "1 10.0.0.0": {}}}})",
         R"([{"id": "n1", "description": "office",
              "ipranges": [{}, {"unit": 1, "range": "10.0.0.5"},
                           {"unit": 2, "range_start": "10.0.0.1", "range_end": "10.0.0.9"}, {}],
              "prefixes": [{"unit": 0, "ip_addr": "192.168.1.0", "prefix": "24"},
                           {"unit": 1, "prefix": "10.0.0.0"},
                           {"unit": 4, "ip_addr": "2001:db8::", "prefix": "32"}]}])"},
        {"address-port pairs", "address-ports",
         R"({"p1": {"pairs": {"[2001:db8::1]:443": {}, "10.1.1.1:80": {}, "10.1.1.1": {}, "[::1]": {}, "[::2": {}}}})",
         R"([{"id": "p1", "description": "",
              "pairs": [{"ip_addr": "", "port": "", "ip_version": "v4"},
                        {"ip_addr": "10.1.1.1", "port": "80", "ip_version": "v4"},
                        {"ip_addr": "2001:db8::1", "port": "443", "ip_version": "v6"},
                        {"ip_addr": "::1", "port": "", "ip_version": "v6"},
                        {"ip_addr": "", "port": "", "ip_version": "v6"}]}])"},
        {"MAC addresses with and without wildcard", "macs",
         R"({"m1": {"addresses": {"00:11:22:33:44:55 ff:ff:ff:00:00:00": {}, "aa:bb:cc:dd:ee:ff": {}}}})",
         R"([{"id": "m1", "description": "",
              "addresses": [{"mac": "00:11:22:33:44:55", "wildcard": "ff:ff:ff:00:00:00"},
                            {"mac": "aa:bb:cc:dd:ee:ff", "wildcard": ""}]}])"},
        {"lists given as arrays keep their order; groups in id order", "urls",
         R"({"u2": {}, "u1": {"urls": ["http://b", "http://a"], "regexps": {"z.*": {}, "a.*": {}}}})",
         R"([{"id": "u1", "description": "", "urls": ["http://b", "http://a"], "regexps": ["a.*", "z.*"]},
             {"id": "u2", "description": "", "urls": [], "regexps": []}])"},
        {"AP models under their JSON key", "ap-board-types",
         R"({"b1": {"ap-board-types": {"wap-tri": {}, "wap-dual": {}}, "description": "lab"}})",
         R"([{"id": "b1", "description": "lab", "ap_board_types": ["wap-dual", "wap-tri"]}])"},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.name);
        // A later answer to the same query must replace the earlier one; the two networks rows
        // rely on it.
        answer(r.type, r.answer);
        json out;
        EXPECT_TRUE(read(out, r.type));
        EXPECT_EQ(out, json::parse(r.served));
        EXPECT_EQ(sent().back(), query(r.type));
    }
}

// The words of an id are group, vendor and category: "cf1 vendorA adult" puts adult under vendorA
// of cf1, while "cf2" alone adds no vendor and leaves an empty list.
TEST_F(object_group_reads, content_filters_merge_their_vendors_and_categories) {
    answer("content-filters", R"({"cf1": {"description": "kids"}, "cf2": {}, "cf3": {}})");
    answer("cf-vendors", R"({"cf1 vendorB": {}, "cf1 vendorA": {}, "cf2": {}, "cf3 solo": {}})");
    // A category of a vendor without its element is still shown; one with
    // blanks keeps its first word; an id of two words is no category.
    answer("cf-categories", R"({"cf1 vendorA violence": {}, "cf1 vendorA adult": {},
                                "cf1 vendorC news extra": {}, "cf1 vendorB": {}})");
    json out;
    ASSERT_TRUE(read(out, "content-filters"));
    EXPECT_EQ(out, json::parse(R"([
        {"id": "cf1", "description": "kids",
         "vendors": [{"vendorA": ["adult", "violence"]}, {"vendorB": []}, {"vendorC": ["news"]}]},
        {"id": "cf2", "description": "", "vendors": []},
        {"id": "cf3", "description": "", "vendors": [{"solo": []}]}])"));
    // Compares everything sent so far, so one query per list has to be enough, with none per
    // group.
    EXPECT_EQ(sent(), (texts{query("content-filters"), query("cf-vendors"), query("cf-categories")}));

    // Categories keep the order they are given in; elements without a text id are skipped.
    json groups = json::parse(R"([{"id": "cf1"}, {"description": "no id"}])");
    // With no vendors passed in, v exists through its categories alone. The numeric id, the bare
    // text and the blank id add nothing.
    json categories = json::parse(R"([{"id": "cf1 v z"}, {"id": "cf1 v a"}, {"id": 7}, "cf1 v b", {"id": " "}])");
    EXPECT_EQ(merge_vendors_to_object_groups(groups, json::array(), categories),
              json::parse(R"([{"id": "cf1", "vendors": [{"v": ["z", "a"]}]},
                              {"description": "no id", "vendors": []}])"));

    // The prepared answers are still in place, so a single group can be compared with its element
    // of the full read.
    json resp;
    EXPECT_TRUE(call("configuration.object_groups.get_one", {{"group_type", "content-filters"}, {"id", "cf3"}}, resp));
    EXPECT_EQ(resp["data"], out[2]);
}

// A read that fails answers with that read's error, the device's refusal
// with its own text.
TEST_F(object_group_reads, failed_reads_answer_the_reads_error) {
    std::string const refused = "invalid response from qiv ref mgr: unknown path";
    // The objects left out of answers decide which read is refused.
    struct row {
        char const* name;
        char const* type;
        std::map<std::string, std::string> answers;  // object -> text; a missing one is refused
        std::string message;                         // of the 500 answered
    } const rows[] = {
        {"text that is not JSON",
         "macs",
         {{"macs", "maximum number of elements"}},
         "invalid response from qiv ref mgr: failed to parse json"},
        {"the groups are refused", "networks", {}, refused},
        {"the categories are refused although the groups were read",
         "content-filters",
         {{"content-filters", R"({"cf1": {}})"}, {"cf-vendors", R"({"cf1 v": {}})"}},
         refused},
        {"the vendors are refused", "content-filters", {{"content-filters", R"({"cf1": {}})"}}, refused},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.name);
        {
            // Answers outlive a row: without clearing, the cf-vendors answer of the third row
            // would let the vendor read of the fourth succeed. The block releases mutex_ before
            // answer is called below.
            std::lock_guard<std::mutex> lock(mutex_);
            answers_.clear();
        }
        for (auto const& [object, text] : r.answers) answer(object, text);
        json const error = {{"status", 500}, {"message", r.message}};
        json out;
        json read_error;
        EXPECT_FALSE(read(out, r.type, read_error));
        EXPECT_EQ(read_error, error);
        // The error must be the whole response, without data, even for get_one in rows where the
        // groups already read contain cf1.
        for (char const* method : {"configuration.object_groups.get_all", "configuration.object_groups.get_one"}) {
            json resp;
            EXPECT_FALSE(call(method, {{"group_type", r.type}, {"id", "cf1"}}, resp)) << method;
            EXPECT_EQ(resp, (json{{"error", error}})) << method;
        }
    }
}

TEST_F(object_group_reads, unknown_types_are_refused_before_anything_is_sent) {
    std::string const listed =
        "Valid values: [address-ports,applications,ap-board-types,macs,networks,domain-names,services,urls,"
        "content-filters]";
    // cf-vendors is a queried object but no group type, "Macs" shows that case counts, and
    // "macs|x" carries the separator used in query texts.
    for (std::string type : {"cf-vendors", "Macs", "macs|x", ""}) {
        for (char const* method : {"get_all", "get_one", "create", "delete_by_ids_list"}) {
            json resp;
            EXPECT_FALSE(call(std::string("configuration.object_groups.") + method,
                              {{"group_type", type}, {"id", "g1"}, {"ids", {"g1"}}}, resp))
                << method;
            EXPECT_EQ(resp["error"]["status"], 400) << method;
            EXPECT_EQ(resp["error"]["message"], "parameter 'group_type' has invalid value '" + type + "'. " + listed)
                << method;
        }
        // max_count does not refuse an unknown type; it succeeds with an empty object.
        json resp;
        EXPECT_TRUE(call("configuration.object_groups.max_count", {{"group_type", type}}, resp));
        EXPECT_EQ(resp, (json{{"data", json::object()}}));
    }
    // Checked after the loops, so it covers max_count as well as the refused methods.
    EXPECT_TRUE(hub_.requests().empty());
}

}  // namespace
