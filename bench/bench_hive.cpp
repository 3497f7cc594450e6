// What loading a registry file costs, per MiB, for each hostile shape at 1,
// 4 and 16 MiB, beside plain keys of the same size. A load is what start-up
// does: the first RegOpenKeyExW reads and parses the whole file, then one
// value is read and the key closed. Loading is linear when every shape stays
// within a small factor (3) of plain keys at every size.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/median_reporter.h"
#include "platform/winapi.h"
#include "tests/support/hostile_hive.h"

namespace {

const size_t kSizesMiB[] = {1, 4, 16, 0};

std::string g_folder;
int g_turn;   // which copy the next load reads; never the one read last

// Two copies of the file, loaded in turn, so that each open reads afresh.
std::string Prepare(const HostileShape& shape, size_t mib, int copy) {
    std::string path = g_folder + "/" + shape.name + "-" + std::to_string(mib) + "-" + std::to_string(copy) + ".reg";
    if (!std::filesystem::exists(path)) {
        std::ofstream out(path, std::ios::binary);
        out << HostileHive(shape, mib << 20);
    }
    return path;
}

void BM_Load(benchmark::State& state, const HostileShape* shape, size_t mib) {
    std::string paths[2] = {Prepare(*shape, mib, 0), Prepare(*shape, mib, 1)};
    for (auto _ : state) {
        setenv("VAZUVEVO2_REGISTRY", paths[g_turn].c_str(), 1);
        g_turn ^= 1;
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, 0, &key) == ERROR_SUCCESS) {
            DWORD size = 0;
            benchmark::DoNotOptimize(RegQueryValueExW(key, u"v", nullptr, nullptr, nullptr, &size));
            RegCloseKey(key);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(mib << 20));
}

std::string Name(const HostileShape& shape, size_t mib) {
    return std::string("Load/") + shape.name + "/" + std::to_string(mib) + "MiB";
}

}   // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/vzbench-hive-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    g_folder = pattern;
    for (const HostileShape* shape = kHostileShapes; shape->name != nullptr; shape++)
        for (const size_t* mib = kSizesMiB; *mib != 0; mib++)
            benchmark::RegisterBenchmark(Name(*shape, *mib).c_str(), BM_Load, shape, *mib)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.2);
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nmedian load cost in ms per MiB, and its ratio to plain keys of the same size\n");
    std::printf("%-16s", "shape");
    for (const size_t* mib = kSizesMiB; *mib != 0; mib++) std::printf("  %5zu MiB      ratio", *mib);
    std::printf("\n");
    double worst = 0;
    for (const HostileShape* shape = kHostileShapes; shape->name != nullptr; shape++) {
        std::printf("%-16s", shape->name);
        for (const size_t* mib = kSizesMiB; *mib != 0; mib++) {
            auto own = reporter.medians.find(Name(*shape, *mib));
            auto plain = reporter.medians.find(Name(kHostileShapes[0], *mib));
            if (own == reporter.medians.end() || plain == reporter.medians.end()) {
                std::printf("  %9s  %9s", "-", "-");
                continue;
            }
            double ratio = own->second / plain->second;
            double msPerMiB = own->second * 1e3 / static_cast<double>(*mib);
            if (shape != kHostileShapes && ratio > worst) worst = ratio;
            std::printf("  %9.2f  %8.2fx", msPerMiB, ratio);
        }
        std::printf("\n");
    }
    std::printf("largest ratio of a hostile shape to plain keys: %.2fx (linear within 3x: %s)\n", worst,
                worst <= 3.0 ? "yes" : "NO");
    std::filesystem::remove_all(g_folder);
    return 0;
}
