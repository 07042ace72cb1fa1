// The remote-execution daemon behind hub target 49. Of its codes the core
// serves the TACACS+ accounting records (0x4405); other modules add codes of
// their own with register_code(49, ...). Codes nobody serves are refused.
#include <cstring>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <vector>

#include "devsim.h"
#include "devsim_core.h"

namespace devsim {

namespace {

constexpr uint8_t kTarget = 49;
constexpr uint16_t kAccountingCode = 0x4405;

// The accounting record: fixed text fields, each followed by a flag byte.
constexpr size_t kRecordSize = 8452;
struct field {
    char const* name;
    size_t offset;
    size_t size;
};
constexpr field kUser{"user", 0, 32};
constexpr field kAddress{"address", 33, 64};
constexpr field kService{"service", 98, 32};
constexpr field kAction{"action", 131, 8320};
constexpr size_t kFlagOffsets[] = {32, 97, 130, 8451};

// Guarded by state_mutex().
std::vector<json> g_records;
uint32_t g_rcode = 0;

// A text field: up to its first NUL, never past its width.
std::string read_field(std::string const& record, field const& f) {
    char const* p = record.data() + f.offset;
    size_t n = 0;
    while (n < f.size && p[n] != '\0') ++n;
    return std::string(p, n);
}

reply on_accounting(frame const& f) {
    if (f.payload.size() != kRecordSize)
        return failure(1, "invalid accounting record length " + std::to_string(f.payload.size()));
    json flags = json::array();
    for (size_t off : kFlagOffsets) flags.push_back(static_cast<unsigned char>(f.payload[off]));
    json record{{kUser.name, read_field(f.payload, kUser)},
                {kAddress.name, read_field(f.payload, kAddress)},
                {kService.name, read_field(f.payload, kService)},
                {kAction.name, read_field(f.payload, kAction)},
                {"flags", std::move(flags)}};
    std::ofstream log(path("/var/log/accounting.log"), std::ios::app);
    log << core::dump(record) << '\n';
    g_records.push_back(std::move(record));

    std::string result(4, '\0');
    for (int i = 0; i < 4; ++i) result[i] = static_cast<char>((g_rcode >> (8 * i)) & 0xff);
    return ok(result);
}

json cmd_accounting(json const&) { return json{{"records", g_records}}; }

json cmd_accounting_rcode(json const& req) {
    auto it = req.find("value");
    if (it == req.end() || !it->is_number_integer() || (!it->is_number_unsigned() && it->get<int64_t>() < 0) ||
        it->get<uint64_t>() > std::numeric_limits<uint32_t>::max())
        throw std::invalid_argument("'value' must be an integer within 0..4294967295");
    g_rcode = it->get<uint32_t>();
    return json{{"ok", true}};
}

module const rexd_module("remote-execution daemon", [] {
    register_code(kTarget, kAccountingCode, on_accounting);
    register_target(kTarget, [](frame const&) { return failure(1, "unsupported"); });
    register_control("accounting", cmd_accounting);
    register_control("accounting_rcode", cmd_accounting_rcode);
});

}  // namespace

}  // namespace devsim
