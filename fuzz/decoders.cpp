// Fuzz target: the decoders of daemon replies, each fed raw bytes: record
// lists (both forms of the rule), singletons and tables, the lifecycle's error
// list, JSON reads, element names, file-manager directory and history
// records, bridge requests and the paged answers to them, and the readers
// of the device's configuration and monitoring records (decoder 10).
//   byte 0      which decoder
//   bytes 1..3  the decoder's parameters (status, record size, maximum);
//               decoder 10 takes byte 2 as the device reader (by its index
//               in the table) and reads by that reader's own record size
//   the rest    the reply's payload
// Every frame is laid out as the hub client hands it over: the header, the
// payload of exactly the header's length, and one guard byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "configuration/ap-personal-settings/ssid-profile/ssid-profile.h"
#include "configuration/ap-profiles/ap-profiles.h"
#include "configuration/ap-profiles/wlc-connections/wlc-connections.h"
#include "configuration/lifecycle.h"
#include "configuration/policy-profiles/policy-profiles.h"
#include "configuration/portal-profiles/portal-profiles.h"
#include "configuration/radio-profiles/radio-profiles.h"
#include "configuration/radius-server/virtual-server/virtual-server.h"
#include "configuration/softgre/service-vlans.h"
#include "configuration/ssid-profiles/ssid-profiles.h"
#include "configuration/wids-profiles/wids-profiles.h"
#include "core/bridge-req.h"
#include "core/core.h"
#include "core/json-reflection.h"
#include "core/records.h"
#include "fm_api.h"
#include "fuzz_support.h"
#include "monitoring/vaps/vaps.h"
#include "monitoring/wlc/monitoring-reads.h"
#include "monitoring/wlc/registration.h"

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

// One reader of device records: the record's size, the most records a reply
// may hold and the record's JSON, and how the reply is read.
enum class reply_form {
    list,     // the list rule and the valid flag (decode_record_list)
    single,   // exactly one record (decode_record_single)
    entries,  // every whole record whose flag is set, no maximum (the VAP reader)
};

struct device_reader {
    size_t record_size;
    size_t max_count;
    std::function<json(unsigned char const* record)> decode;
    reply_form form = reply_form::list;
};

device_reader from_family(family_desc const& f) { return {f.record_size, f.reader_limit, f.decode}; }

template <typename R>
device_reader from_record(size_t max_count, json (*convert)(R const&), reply_form form = reply_form::list) {
    return {sizeof(R), max_count,
            [convert](unsigned char const* record) { return convert(*reinterpret_cast<R const*>(record)); }, form};
}

// The table of decoder 10; new readers go at its end, so that the inputs
// of the corpus keep their reader.
std::vector<device_reader> const& device_readers() {
    static std::vector<device_reader> const readers = {
        from_record(1000, sa_ap2json),
        from_record(SIZE_MAX, vaps2json, reply_form::entries),
        from_family(ssid_profiles_family()),
        from_record(QIVCONFIG_WLC_SSID_BANDS_MAX, ssid_band2json),
        from_record(QIVCONFIG_OBJECT_GROUP_MACS_MAX, object_group_mac2json),
        from_family(wids_profiles_family()),
        from_family(portal_profiles_family()),
        from_family(policy_profiles_family()),
        from_family(ssid_override_family()),
        from_record(QIVCONFIG_WLC_AP_SSID_OVERRIDE_BANDS_MAX, override_band2json),
        from_record(QIVCONFIG_WLC_RADIO_PROFILES_MAX, radio_2g_profile2json),
        from_record(QIVCONFIG_WLC_RADIO_PROFILES_MAX, radio_5g_profile2json),
        from_record(QIVCONFIG_WLC_RADIO_PROFILES_MAX, radio_6g_profile2json),
        from_family(ap_profiles_family()),
        from_family(wlc_connections_family()),
        from_family(radius_vservers_family()),
        {sizeof(QIVconfig_radius_vserver_ssid_profile_s), QIVCONFIG_RADIUS_VSERVER_SSID_PROFILES_MAX,
         [](unsigned char const* record) {
             // A NAS object group is looked up through the hub, which a fuzz run has not: the lookup fails.
             return ssid2json(*reinterpret_cast<QIVconfig_radius_vserver_ssid_profile_s const*>(record), "ssid",
                              "radius", "CA");
         }},
        from_record(QIVCONFIG_OBJECT_GROUP_NETWORK_IPRANGES_MAX, range2json),
        from_record(1, service_vlans2json, reply_form::single),
    };
    return readers;
}

void init_ctx(fm_api_ctx_t& ctx) {
    std::memset(&ctx, 0, sizeof ctx);
    ctx.fd = 0;
    ctx.send = fake_send;
    ctx.magic = FM_API_CTX_MAGIC;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Whatever a reader logs or looks up stays in a device root of the run's own.
    fuzz::make_device_root();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size < 4) return 0;
    uint8_t which = data[0] % 11;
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
        case 10: {
            device_reader const& reader = device_readers()[data[2] % device_readers().size()];
            fuzz::frame_ptr frame(fuzz::make_frame(HUB_CODE_QUERY, HUB_TARGET_CFG, status, payload));
            json out;
            switch (reader.form) {
                case reply_form::list:
                    if (decode_record_list(frame.get(), record_list_rule{reader.record_size, reader.max_count}, out,
                                           reader.decode))
                        fuzz::require(out.is_array() && out.size() <= reader.max_count,
                                      "a decoded list holds at most its maximum");
                    break;
                case reply_form::single:
                    decode_record_single(frame.get(), reader.record_size, out, reader.decode);
                    break;
                case reply_form::entries:
                    out = json::array();
                    for (size_t i = 0; i + reader.record_size <= payload.size(); i += reader.record_size) {
                        unsigned char const* record = frame->payload() + i;
                        if (record_is_valid(record)) out.push_back(reader.decode(record));
                    }
                    break;
            }
            // What a reply to the web front-end would do with it.
            out.dump(-1, ' ', false, json::error_handler_t::replace);
            break;
        }
    }
    return 0;
}
