// Copying through the F5 run with its progress window: one big file, and a tree of small files
// whose files are marked directory by directory. bench/copy_bench.sh prepares the directories
// (KELPO_COPY_BENCH_DIR with SRC/BIG.BIN and TREE/Dnnn/...) and times cp beside these.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "actions/process_marks.h"
#include "panes/main_loop.h"
#include "panes/main_screen.h"
#include "panes/flavour.h"
#include "panes/session.h"
#include "platform/clock.h"
#include "platform/terminal/console.h"
#include "platform/printer.h"
#include "toolkit/ui.h"


namespace {

namespace fs = std::filesystem;
using namespace kelpo;

// A terminal that nobody types on; it counts how often the screen would be brought up to date.
// A prompt would wait for ever here, so one that opens ends the benchmark.
class QuietConsole : public platform::Console {
public:
    void update() override { ++updates; }
    bool poll_key(int timeout_ms) override {
        if (timeout_ms > 0) no_prompts();
        return false;
    }
    int read_key() override { no_prompts(); }
    [[noreturn]] static void no_prompts() {
        std::fputs("copy_bench: a prompt opened (is the destination empty?)\n", stderr);
        std::abort();
    }
    bool take_break() override { return false; }
    long updates = 0;
};

struct CopyRun {
    platform::RealClock clock;
    QuietConsole console;
    toolkit::Ui ui{console, clock};
    platform::DosFs dosfs;
    panes::Session s;
    platform::TestPrinter printer;

    explicit CopyRun(const std::string& root)
        : dosfs(std::vector<platform::DriveMapping>{{'C', root}}, root), s(ui, dosfs, panes::dos_flavour()) {
        s.pane1.drive = s.pane2.drive = 3;
    }

    // Fills pane 1 from its path and marks every file C, as Shift-F9 would.
    void mark_all(panes::Pane& pane) {
        pane.file_list.clear();
        pane.dir_list.clear();
        pane.stats->clear();
        platform::FindData d;
        std::unique_ptr<platform::FindHandle> h;
        for (auto rc = dosfs.find_first(pane.path + "\\*.*", 0x16, d, h); rc == platform::DosResult::ok;
             rc = dosfs.find_next(*h, d)) {
            if (d.attr & platform::kAttrDirectory) continue;
            auto e = std::make_shared<panes::FileEntry>();
            e->attr = d.attr;
            e->date = d.date;
            e->time = d.time;
            e->size = d.size;
            e->name = d.name;
            e->host_name = d.host_name;
            e->mark = 'C';
            ++pane.stats->copies;
            pane.stats->copy_bytes += d.size;
            pane.file_list.push_back(e);
        }
        pane.last_file = static_cast<int>(pane.file_list.size()) - 1;
        pane.last_dir = -1;
    }

    // Pane 2 lists its own directory, as it does in the program, unmarked.
    void list_unmarked(panes::Pane& pane) {
        pane.file_list.clear();
        pane.dir_list.clear();
        platform::FindData d;
        std::unique_ptr<platform::FindHandle> h;
        for (auto rc = dosfs.find_first(pane.path + "\\*.*", 0x16, d, h); rc == platform::DosResult::ok;
             rc = dosfs.find_next(*h, d)) {
            auto e = std::make_shared<panes::FileEntry>();
            e->attr = d.attr;
            e->size = d.size;
            e->name = d.name;
            e->host_name = d.host_name;
            (e->is_directory() ? pane.dir_list : pane.file_list).push_back(e);
        }
        pane.last_file = static_cast<int>(pane.file_list.size()) - 1;
        pane.last_dir = static_cast<int>(pane.dir_list.size()) - 1;
    }

    void copy(const std::string& from, const std::string& to) {
        s.pane1.path = from;
        s.pane2.path = to;
        mark_all(s.pane1);
        list_unmarked(s.pane2);
        actions::process_marks(s, printer);
    }
};

const char* bench_root(benchmark::State& state) {
    const char* root = std::getenv("KELPO_COPY_BENCH_DIR");
    if (!root) state.SkipWithError("KELPO_COPY_BENCH_DIR is not set (bench/copy_bench.sh sets it)");
    return root;
}

void BM_CopyBigFile(benchmark::State& state) {
    const char* root = bench_root(state);
    if (!root) return;
    for (auto _ : state) {
        CopyRun run(root);
        run.copy("C:\\SRC", "C:\\DST");
        state.counters["screen_updates"] = static_cast<double>(run.console.updates);
    }
    state.SetBytesProcessed(static_cast<int64_t>(fs::file_size(fs::path(root) / "SRC" / "BIG.BIN")) * state.iterations());
}
BENCHMARK(BM_CopyBigFile)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CopyTreeByDirectory(benchmark::State& state) {
    const char* root = bench_root(state);
    if (!root) return;
    for (auto _ : state) {
        CopyRun run(root);
        std::vector<std::string> dirs;
        for (const auto& d : fs::directory_iterator(fs::path(root) / "TREE")) dirs.push_back(d.path().filename().string());
        run.dosfs.make_directory("C:\\TCOPY");
        long files = 0;
        for (const auto& d : dirs) {
            run.dosfs.make_directory("C:\\TCOPY\\" + d);
            run.copy("C:\\TREE\\" + d, "C:\\TCOPY\\" + d);
            files += run.s.pane1.last_file + 1;
        }
        state.counters["files"] = static_cast<double>(files);
        state.counters["screen_updates"] = static_cast<double>(run.console.updates);
    }
}
BENCHMARK(BM_CopyTreeByDirectory)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
