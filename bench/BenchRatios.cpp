// The console reporter that collects the medians, and the main around it.
#include "BenchRatios.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Prints the usual console output while noting one CPU time for each benchmark function, then
// appends a table of those times divided by the anchor's. ReportRuns fills the map and the order
// list as results arrive. Finalize reads both after the last result, so the anchor may run at any
// position.
class RatioReporter : public benchmark::ConsoleReporter
{
  public:
    explicit RatioReporter(std::string anchor)
        : ConsoleReporter(OO_None), m_anchor(std::move(anchor))
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            // Repeated benchmarks also report their single runs, mean and deviation; just the
            // median may enter the table, or the sole run of an unrepeated one.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (!median && !single)
                continue;
            const std::string name = run.run_name.function_name;
            // The adjusted time is per iteration in the run's own unit: 2.5 ms becomes 2.5 * 1e9 /
            // 1e3 = 2,500,000 ns.
            const double ns =
                run.GetAdjustedCPUTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            // The function name leaves out arguments, so of several variants the first one
            // reported stays.
            if (m_times.emplace(name, ns).second)
                m_order.push_back(name);
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto anchor = m_times.find(m_anchor);
        if (anchor == m_times.end() || anchor->second <= 0)
            return;
        std::ostream& out = GetOutputStream();
        out << "\nMedian CPU time as a multiple of " << m_anchor << "'s (below 1: faster)\n";
        for (const std::string& name : m_order) {
            char line[160];
            std::snprintf(line, sizeof line, "  %-40s %12.1f ns %8.2fx\n", name.c_str(),
                          m_times[name], m_times[name] / anchor->second);
            out << line;
        }
    }

  private:
    std::string m_anchor;
    std::vector<std::string> m_order;
    std::map<std::string, double> m_times;  // nanoseconds
};

}  // namespace

int RunWithRatios(int argc, char** argv, const char* anchor)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter(anchor);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
