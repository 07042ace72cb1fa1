// One poll cycle of the dashboard manager with 1, 5 and 50 subscribed
// widgets (the five names, then unknown ones), every widget marked for
// reload so that all are due and every record they need is read. Reports
// the device's hub queries of one cycle as "hub_queries": at most one per
// raw kind (three) whatever the number of widgets.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_device.h"
#include "dashboard/dashboard.h"

// Runs the work of one cycle without the poll thread (the manager is not started).
struct dashboard_mgr_probe {
    using build_times = DashboardMgr::build_times;
    static void cycle(DashboardMgr& mgr, build_times& last_built) { mgr.poll_work_(last_built); }
};

namespace {

double hub_queries() {
    double n = 0;
    json const counts = bench_device().control({{"cmd", "query_counts"}})["counts"];
    for (auto const& c : counts) n += c.value("count", 0.0);
    return n;
}

void DashboardPollCycle(benchmark::State& state) {
    std::vector<std::string> names = dashboard_known_widget_names();
    names.resize(static_cast<size_t>(state.range(0)));
    for (size_t i = 5; i < names.size(); ++i) names[i] = "unknown-" + std::to_string(i);
    DashboardMgr mgr;
    for (auto const& n : names) mgr.subscribe(n, 0);
    dashboard_mgr_probe::build_times last_built;
    double queries = 0, cycles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (auto const& n : names) mgr.force_reload(n);
        bench_device().control({{"cmd", "frames_clear"}});
        state.ResumeTiming();
        dashboard_mgr_probe::cycle(mgr, last_built);
        state.PauseTiming();
        queries += hub_queries();
        cycles += 1;
        state.ResumeTiming();
    }
    if (mgr.get_cache().size() != names.size()) return state.SkipWithError("not every widget was built");
    report_count(state, "hub_queries", cycles > 0 ? queries / cycles : 0, 3);
}

BENCHMARK(DashboardPollCycle)->Arg(1)->Arg(5)->Arg(50);

}  // namespace
