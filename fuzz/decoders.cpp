// Fuzz target: the decoders of daemon replies, each fed raw bytes: record
// lists (both forms of the rule), singletons and tables, the lifecycle's error
// list, JSON reads, element names, file-manager directory and history
// records, bridge requests and the paged answers to them.
//   byte 0      which decoder
//   bytes 1..3  the decoder's parameters (status, record size, maximum)
//   the rest    the reply's payload
// Every frame is laid out as the hub client hands it over: the header, the
// payload of exactly the header's length, and one guard byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "configuration/lifecycle.h"
#include "core/bridge-req.h"
#include "core/core.h"
#include "core/json-reflection.h"
#include "core/records.h"
#include "fm_api.h"
#include "fuzz_support.h"
#include "monitoring/wlc/monitoring-reads.h"

namespace {

// What a family converter does with a record: its texts and numbers.
json record_to_json(unsigned char const* record, size_t size) {
    json j = json::object();
    j["valid"] = record_is_valid(record);
    j["text"] = record_text(reinterpret_cast<char const*>(record), size);
    if (size >= 8) {
        uint32_t v;
        std::memcpy(&v, record + size - 4, sizeof v);
        j["number"] = v;
    }
    return j;
}

// The reply a fake hub send function hands the file-manager library.
thread_local std::string const* t_reply_payload = nullptr;
thread_local uint8_t t_reply_status = 0;

int fake_send(int, message_s const* header, void const*, message_s** answer, int) {
    *answer = fuzz::make_frame(header->code, header->target, t_reply_status, *t_reply_payload);
    return 0;
}

void init_ctx(fm_api_ctx_t& ctx) {
    std::memset(&ctx, 0, sizeof ctx);
    ctx.fd = 0;
    ctx.send = fake_send;
    ctx.magic = FM_API_CTX_MAGIC;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size < 4) return 0;
    uint8_t which = data[0] % 10;
    uint8_t status = data[1] % 4 == 0 ? data[1] : 0;  // mostly successes
    size_t record_size = 5 + data[2] * 3u;            // 5 .. 770 bytes: every record holds its valid flag
    size_t max_count = data[3];
    std::string payload(reinterpret_cast<char const*>(data + 4), size - 4);
    auto each = [record_size](unsigned char const* record) { return record_to_json(record, record_size); };

    switch (which) {
        case 0: {
            fuzz::frame_ptr frame(fuzz::make_frame(HUB_CODE_QUERY, HUB_TARGET_CFG, status, payload));
            // Bits of the status byte choose the rule's variants when the reply is a success.
            record_list_rule rule{record_size, data[1] & 0x10 ? SIZE_MAX : max_count};
            rule.min_count = data[1] & 0x20 ? 1 : 0;
            rule.valid_flag = (data[1] & 0x40) == 0;
            rule.quiet = (data[1] & 0x80) != 0;
            json out = json::array();
            bool ok = data[1] & 0x08 ? decode_record_list(frame.get(), record_size, max_count, out, each)
                                     : decode_record_list(frame.get(), rule, out, each);
            fuzz::require(!ok || out.is_array(), "a decoded list is an array");
            fuzz::require(!ok || out.size() <= max_count || rule.max_count == SIZE_MAX,
                          "a decoded list holds at most its maximum");
            break;
        }
        case 1: {
            fuzz::frame_ptr frame(fuzz::make_frame(HUB_CODE_QUERY, HUB_TARGET_OI, status, payload));
            json out;
            decode_record_single(frame.get(), record_size, out, each);
            break;
        }
        case 2: {
            // The payload alone, so that any read past its length is caught.
            auto* copy = static_cast<unsigned char*>(std::malloc(payload.size() + 1));
            std::memcpy(copy, payload.data(), payload.size());
            json list = config_error_list_to_json(copy, payload.size());
            std::free(copy);
            fuzz::require(list.is_array() && list.size() <= 10, "the error list holds at most ten entries");
            break;
        }
        case 3: {
            parser_params pp;
            pp.list_fields = {"members", "ssid-list"};
            pp.plain_fields = {"description", "enable"};
            json out;
            if (parse_json_reflection_output(payload, pp, out))
                fuzz::require(out.is_array(), "a JSON read gives an array of objects");
            break;
        }
        case 4: {
            fuzz::frame_ptr frame(fuzz::make_frame(HUB_CODE_QUERY, HUB_TARGET_CFG, status, payload));
            std::string text = reply_payload_text(frame.get());
            fuzz::require(text.size() <= payload.size(), "a reply's text stays inside its payload");
            json names = split_names(text);
            for (auto const& n : names) fuzz::require(!n.get<std::string>().empty(), "element names are never empty");
            break;
        }
        case 5: {
            t_reply_payload = &payload;
            t_reply_status = status;
            fm_api_ctx_t ctx;
            init_ctx(ctx);
            fm_api_dir_out_t out{};
            if (fm_api_dir_get(&ctx, "usb://", &out) == 0)
                fuzz::require(out.size % sizeof(fm_dir_record_t) == 0, "directory records are whole");
            std::free(out.records);
            break;
        }
        case 6: {
            t_reply_payload = &payload;
            t_reply_status = status;
            fm_api_req_head_t head;
            std::memset(&head, 0, sizeof head);
            init_ctx(head.ctx);
            head.magic = FM_API_REQ_MAGIC;
            fm_history_entry_t* entries = nullptr;
            int count = 0;
            fm_api_history_get(&head, &entries, &count);
            fuzz::require(count >= 0, "a history holds no negative count of entries");
            std::free(entries);
            break;
        }
        case 7: {
            json args = json::parse(payload, nullptr, false);
            if (!args.is_discarded()) {
                try {
                    json2bridgereq(args);
                } catch (std::exception const&) {
                    // A value the request object cannot hold is refused by throwing.
                }
            }
            break;
        }
        case 8: {
            // A fixed table: a head, then `max_count` slots of records.
            fuzz::frame_ptr frame(fuzz::make_frame(HUB_CODE_QUERY, HUB_TARGET_OI, status, payload));
            json error;
            size_t seen = 0;
            decode_record_table(frame.get(), data[1] & 0x7c, record_size, max_count, error,
                                [&](unsigned char const* record) {
                                    record_to_json(record, record_size);
                                    ++seen;
                                });
            fuzz::require(seen <= max_count, "a table holds at most its slots");
            break;
        }
        case 9: {
            // The answer of a bridge request: a paged list with its total in record 0.
            fuzz::frame_ptr frame(fuzz::make_frame(HUB_CODE_QUERY, HUB_TARGET_OI, status, payload));
            static sort_key_table const no_keys;
            paged_list list{"wlc", "ap", record_size, max_count, &no_keys, nullptr, record_size - 4, each, false};
            json lines = json::array();
            int32_t total = 0;
            if (read_paged_reply(frame.get(), list, lines, total))
                fuzz::require(lines.is_array() && lines.size() <= max_count, "a page holds at most its maximum");
            break;
        }
    }
    return 0;
}
