// Reading, sorting and drawing a directory of 3,500 files, beside `ls -l` on the same directory
// in the same run (the ratio of the two times is what to compare).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "panes/directory.h"
#include "panes/flavour.h"
#include "panes/pane_display.h"
#include "panes/session.h"
#include "platform/terminal/headless_console.h"
#include "toolkit/ui.h"

namespace {

namespace fs = std::filesystem;
using namespace kelpo;

constexpr int kFiles = 3500;

// One directory of kFiles files for the whole run, removed at the end.
struct BenchDirectory {
    fs::path root;
    BenchDirectory() {
        root = fs::temp_directory_path() / ("kelpo_panes_bench_" + std::to_string(std::random_device{}()));
        fs::create_directories(root);
        // The fixed seed gives the same names and sizes on every run, although the directory's own
        // name is random.
        std::mt19937 rng(7);
        for (int i = 0; i < kFiles; ++i) {
            char name[16];
            // The index modulo 1000 is the extension, so index 1234 gives .234; names keep to the
            // DOS 8.3 form, and their 12 characters and the terminator fit the buffer.
            std::snprintf(name, sizeof name, "F%05u.%03u", static_cast<unsigned>(rng() % 100000), static_cast<unsigned>(i % 1000));
            std::ofstream(root / name) << std::string(rng() % 64, 'x');
        }
    }
    ~BenchDirectory() {
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

BenchDirectory& bench_dir() {
    // Built on the first call and shared by all benchmarks here, then destroyed at normal exit.
    static BenchDirectory d;
    return d;
}

struct BenchSession {
    // Order matters: members are initialised as declared, and each later one uses those above it.
    platform::TestClock clock;
    platform::HeadlessConsole con{&clock};
    toolkit::Ui ui{con, clock};
    platform::DosFs dosfs;
    panes::Session s;
    BenchSession()
        : dosfs({{'C', bench_dir().root.string()}}, bench_dir().root.string()), s(ui, dosfs, panes::dos_flavour()) {
        s.pane1.path = "C:\\";
        s.pane2.path = "D:\\";
    }
};

void BM_PaneReadSortDraw(benchmark::State& state) {
    BenchSession b;
    for (auto _ : state) {
        panes::read_directory(b.s, "C:\\");
        panes::draw_list(b.s);
        benchmark::DoNotOptimize(b.s.pane1.last_file);
    }
    // last_file is a zero-based index, so 3499 means 3500 files.
    state.counters["files"] = b.s.pane1.last_file + 1;
}
BENCHMARK(BM_PaneReadSortDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PaneSortByExtension(benchmark::State& state) {
    BenchSession b;
    panes::read_directory(b.s, "C:\\");
    b.s.sort_key = 1;
    for (auto _ : state) {
        // Flipping the order each round keeps the sort from being handed a list already in the
        // order it wants.
        b.s.sort_order = b.s.sort_order == 'A' ? 'D' : 'A';
        panes::sort_entries(b.s, b.s.pane1);
    }
}
BENCHMARK(BM_PaneSortByExtension)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LsLong(benchmark::State& state) {
    std::string cmd = "ls -l '" + bench_dir().root.string() + "' > /dev/null";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(cmd.c_str()));
}
// Real time is needed because ls runs in a child process, whose work this process's CPU time
// leaves out.
BENCHMARK(BM_LsLong)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
