// The simulated device every benchmark of wlc_bench runs against: started by
// main before the benchmarks run, in the process's temporary device root.
#pragma once

#include "support/devsim.h"

inline testing_support::devsim_process*& bench_device_ptr() {
    static testing_support::devsim_process* device = nullptr;
    return device;
}

inline testing_support::devsim_process& bench_device() { return *bench_device_ptr(); }
