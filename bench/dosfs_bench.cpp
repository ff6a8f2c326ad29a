// The DOS view on large directories: a full search, and creating many files in one directory
// (the table kept for it follows each new name instead of reading the directory again).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/dosfs/dosfs.h"

using namespace kelpo::platform;

namespace {

// A temporary directory for one run (the benchmark links no test support code).
struct TempDir {
    std::string root;
    TempDir() {
        std::random_device rd;
        auto p = std::filesystem::temp_directory_path() / ("kelpo-bench-" + std::to_string(rd()));
        std::filesystem::create_directory(p);
        root = std::filesystem::canonical(p).string();
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::string path(const std::string& rel) const { return root + "/" + rel; }
};

}  // namespace

static void BM_SearchLargeDirectory(benchmark::State& state) {
    TempDir t;
    for (int i = 0; i < state.range(0); ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "photo_%06d.jpeg", i);
        std::ofstream(t.path(name));
    }
    DosFs fs({{'C', t.root}}, t.root);
    for (auto _ : state) {
        FindData d;
        std::unique_ptr<FindHandle> h;
        int n = 0;
        for (DosResult r = fs.find_first("C:\\*.*", 0x16, d, h); r == DosResult::ok; r = fs.find_next(*h, d)) ++n;
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SearchLargeDirectory)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

static void BM_CreateManyFilesInOneDirectory(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        TempDir t;
        DosFs fs({{'C', t.root}}, t.root);
        state.ResumeTiming();
        for (int i = 0; i < state.range(0); ++i) {
            std::unique_ptr<FileHandle> f;
            char name[40];
            std::snprintf(name, sizeof name, "C:\\F%07d.DAT", i);
            if (fs.create_file(name, f, CreateMode::new_only) != DosResult::ok) state.SkipWithError("create failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CreateManyFilesInOneDirectory)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);
