// The operational-information service (hub target 18): a scenario model and
// a registry of query producers.
//
// A query text is parsed once (parse_query): its path elements with the
// service's markers taken off ("@UPRE|" update the cache, "@NOENDGC|" keep
// the element's data for the nested queries of the same connection), the
// operation, its values and the JSON of a bridge request (between the first
// "<#" and the final "#>", so a filter string holding "#>" arrives whole).
// The query is answered by the producer registered under the longest prefix
// of its clean text (path and operation without markers, such as
// "wlc|global-counters|#|OBJ_GET").
//
// The scenario model is the JSON object "oi" of the scenario file (replaced,
// merged or shown with the control verb "oi_scenario"). Each member is
// declared with its checker; a scenario with an unknown member, or one a
// checker refuses, is refused whole with the reason. Producers read the
// model the query carries (a query nested in an "@NOENDGC" read sees the
// model of that read).
//
// Adding the records of a monitoring read is a member declaration (when the
// data is new), an encoder (element -> record bytes, laid out here byte by
// byte) and a producer:
//
//     oi::register_member("aps", check_aps);
//     oi::register_path("wlc|wlc-connected-aps|#|OBJ_GET_BY_FILTER", [](oi::query const& q) {
//         oi::page p = oi::select(q, oi::elements(q, "aps"), wlcbt_words::of(wlcbt_words::sort_key_ap));
//         return oi::page_reply(p, encode_ap, 1582);
//     });
//
// Control verbs (tests):
//   oi_scenario {replace: {...}} | {merge: {...}} | {}   the model, after the change
//   oi_reply {query: PREFIX, payload_hex, status, length} | {query, clear: true}
//                  a fixed answer for the raw query texts starting with PREFIX
//   oi_fault {query: PREFIX, status, text, length, drop, delay_ms, count} | {clear: true}
//                  the next count queries (default: all) whose clean text
//                  starts with PREFIX: a status (with text) answers instead of
//                  the producer, drop closes the connection; otherwise the
//                  usual answer comes after delay_ms (spent outside the
//                  device's lock), its payload cut or padded to length
//   oi_refuse {mac, status, text} | {mac, clear: true} | {clear: true}
//                  actions (OBJ_DO) that name the MAC (in the bridge request,
//                  as a value or as the last word of a value such as
//                  "clear <mac>") are refused
//   oi_select {query: TEXT, member: NAME, keys: ap|sa_ap|ap_neighbour|client}
//                  {"elements", "total", "path", "bridge"}: what select() gives
//                  for the query text from that member, with that sort-key table
//   oi_queries     {"queries": [raw texts], "details": [{n (index in queries), text,
//                  path, operation, update_cache, skip_gc, connection}] of the
//                  most recent 10000}; oi_queries_clear forgets them
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "devsim.h"
#include "wlcbt_vocabulary.h"

namespace devsim::oi {

// A producer of the raw text (the older form; the text as received).
using producer = std::function<reply(frame const& f, std::string const& query)>;

// Registers the producer of the queries that start with prefix (a later
// registration of the same prefix replaces the earlier one).
void register_query(std::string const& prefix, producer p);

// A list reply: the records back to back.
reply records_reply(std::vector<std::string> const& records);

// One query as the service reads it.
struct query {
    std::string text;                 // as received
    std::vector<std::string> path;    // path elements, markers taken off
    std::string operation;            // after "#"
    std::vector<std::string> values;  // after the operation; a bridge request is one value
    json bridge;                      // the bridge request's JSON; null when there is none
    unsigned update_cache = 0;        // "@UPRE" markers taken off
    unsigned skip_gc = 0;             // "@NOENDGC" markers taken off
    std::set<std::string> kept;       // the elements marked "@NOENDGC"
    uint64_t connection = 0;
    std::shared_ptr<json const> model;  // the scenario model this query reads

    // The clean text: path elements, "#", the operation and the values, joined by "|".
    std::string clean() const;
};

// Parses a query text; false with the reason for a bridge request that is not JSON.
bool parse_query(std::string const& text, query& out, std::string& error);

using query_producer = std::function<reply(query const& q)>;

// Registers the producer of the queries whose clean text starts with prefix.
void register_path(std::string const& prefix, query_producer p);

// A member of the model: the checker throws std::invalid_argument with the
// reason; it sees the member's value and the whole model (for references
// between members). A member may be absent: producers treat that as empty.
using member_check = std::function<void(json const& value, json const& model)>;
void register_member(std::string const& name, member_check check);

// Changes the live model (an action of the service): the change is made on a
// copy, which is checked as a scenario is and then replaces the model; a
// query already under way keeps reading the model it started with.
void change_model(std::function<void(json& model)> const& change);

// A member of the model the query carries (an empty array when absent).
json const& elements(query const& q, std::string const& member);

// Whether an element of the model is valid (its "valid" is not false).
bool is_valid(json const& element);

// A selection of list elements: those the bridge request's filter matches,
// sorted by its sorting and cut to its page; total counts the matches
// before paging. An unknown sort key or order, a bad page, or a filter that
// is not an object, throws std::invalid_argument (answered as a refusal).
struct page {
    std::vector<json> elements;
    uint32_t total = 0;
};
page select(query const& q, json const& elements, wlcbt_vocabulary sort_keys);

// Whether an element matches a bridge filter object.
bool filter_matches(json const& filter, json const& element);

// The records of a page, with the total before paging written as a u32 at
// total_offset of record 0.
using encoder = std::function<std::string(json const& element)>;
reply page_reply(page const& p, encoder const& encode, size_t total_offset);

// Helpers of encoders: little-endian integers and text fields at an offset
// of a record (a text is cut to width - 1 bytes and NUL-terminated).
void put_u32(std::string& record, size_t offset, uint32_t value);
// A little-endian integer of width bytes (a negative value in two's complement).
void put_le(std::string& record, size_t offset, size_t width, int64_t value);
// A MAC text as its 6 bytes, an IP text in the address library's 36-byte form
// (nothing is written for an empty or unparsable text).
void put_mac(std::string& record, size_t offset, std::string const& text);
void put_ip(std::string& record, size_t offset, std::string const& text);
void put_text(std::string& record, size_t offset, size_t width, std::string const& text);
// A record of size bytes with its valid flag (bit 0 of byte 4) set as the element says.
std::string new_record(size_t size, json const& element);

// A text with its ASCII letters in lower case (MAC texts compare so).
std::string lower(std::string text);

// The value of a vocabulary word of an element's member (0 when absent).
int32_t word_of(json const& element, char const* member, wlcbt_vocabulary words);

// Checker helpers: a list of objects whose declared fields have their
// types. Fields not declared pass unchecked (the read that uses them
// declares them).
enum class field_type { text, u32, u64, i32, boolean, mac, word, list, object };
struct field_desc {
    char const* name;
    field_type type;
    wlcbt_vocabulary words{nullptr, 0};               // word: the allowed texts
    std::vector<field_desc> const* fields = nullptr;  // list and object: their elements' fields
};
void check_fields(json const& element, std::vector<field_desc> const& fields, std::string const& where);
void check_list(json const& value, std::vector<field_desc> const& fields, std::string const& where);

}  // namespace devsim::oi
