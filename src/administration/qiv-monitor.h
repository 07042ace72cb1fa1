// Packet-capture monitor: lists the interfaces and tunnels that can be
// captured, builds the remote-execution daemon's capture command record,
// starts the capture as a background operation and turns the capture tool's
// output into progress, result and error notifications under "qiv-monitor".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "administration/background-operations.h"
#include "core/json.h"

// The capture command record, payload of the hub message of code 0x4402 to
// the remote-execution daemon. Numbers are little-endian; after each value a
// byte is 1 when the value is set.
#pragma pack(push, 1)
struct qiv_monitor_cmd_s {
    uint8_t reserved0[32];
    uint8_t set32;
    uint8_t set33;
    uint8_t detail;  // 1, or 2 for a detailed capture
    uint8_t set35;
    uint8_t reserved36[12];
    uint32_t packets;  // packet count
    uint8_t packets_set;
    uint8_t reserved53[3];
    char ifname[32];  // Linux name of the interface (16 bytes used)
    uint8_t ifname_set;
    char file[256];  // capture file path, NUL-terminated
    uint8_t file_set;
    char filter[1024];  // capture filter, NUL-terminated; all zero without one
    uint8_t filter_set;
    uint8_t reserved1371;
};
#pragma pack(pop)

static_assert(sizeof(qiv_monitor_cmd_s) == 1372, "monitor command record is 1372 bytes");
static_assert(offsetof(qiv_monitor_cmd_s, detail) == 34, "detail at 34");
static_assert(offsetof(qiv_monitor_cmd_s, packets) == 48, "packets at 48");
static_assert(offsetof(qiv_monitor_cmd_s, packets_set) == 52, "packets flag at 52");
static_assert(offsetof(qiv_monitor_cmd_s, ifname) == 56, "interface name at 56");
static_assert(offsetof(qiv_monitor_cmd_s, ifname_set) == 88, "interface flag at 88");
static_assert(offsetof(qiv_monitor_cmd_s, file) == 89, "file at 89");
static_assert(offsetof(qiv_monitor_cmd_s, file_set) == 345, "file flag at 345");
static_assert(offsetof(qiv_monitor_cmd_s, filter) == 346, "filter at 346");
static_assert(offsetof(qiv_monitor_cmd_s, filter_set) == 1370, "filter flag at 1370");

constexpr char kQivMonitorType[] = "qiv-monitor";
constexpr uint32_t kQivMonitorDefaultPackets = 1000;

// Builds the record from the (stringified) arguments; false when the interface
// cannot be named or the filter does not fit the record.
bool fill_rexd_cmd(json const& args, qiv_monitor_cmd_s& cmd);

// The capture filter of the arguments: the terms joined with " && ", without
// the VLAN wrapping ("" when there is no term).
std::string qiv_monitor_filter_terms(json const& args);

// One notification object for one chunk of the capture tool's output.
json parse_monitor_output(std::string const& chunk, rexd_operation const& op);

// The operation's handler: pushes one notification per chunk.
void monitor_output_handler(std::string const& chunk, rexd_operation const& op);

// Appends a validation error on "file" unless the capture file is a plain file
// name or a path under one of the storages, without "..", and not an existing
// file other than a regular one.
void qiv_monitor_validate_file(json& errors, std::string const& file);

bool rpc_qiv_monitor_interfaces_get_all(json const& req, json& resp);
bool rpc_start_qiv_monitor(json const& req, json& resp);
