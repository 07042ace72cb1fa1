// The simulated device every benchmark of wlc_bench runs against: started by
// main before the benchmarks run, in the process's temporary device root.
#pragma once

#include <string>
#include <vector>

#include "ipchub.h"
#include "support/devsim.h"

inline testing_support::devsim_process*& bench_device_ptr() {
    static testing_support::devsim_process* device = nullptr;
    return device;
}

inline testing_support::devsim_process& bench_device() { return *bench_device_ptr(); }

// The reply frame the simulated device gives to the configuration query
// `text` (a header with its length, then the payload), for benchmarks that
// decode a reply alone; read it as a message_s.
inline std::vector<unsigned char> bench_reply_frame(std::string const& text) {
    nlohmann::json reply = bench_device().control({{"cmd", "cfg_apply"}, {"text", text}});
    std::string hex = reply.value("payload_hex", std::string());
    std::vector<unsigned char> frame(sizeof(message_s) + hex.size() / 2);
    for (size_t i = 0; i < hex.size() / 2; ++i)
        frame[sizeof(message_s) + i] = static_cast<unsigned char>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    reinterpret_cast<message_s*>(frame.data())->length = static_cast<uint32_t>(hex.size() / 2);
    return frame;
}
