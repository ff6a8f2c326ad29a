// Building the directory tree of a large directory in-process, to see where the walk's time
// goes (the pseudo-terminal figure is bench/pty_tree.py). KELPO_TREE_BENCH_DIR names the
// directory (for example the WIDE tree that pty_tree.py makes); without it the benchmark skips.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/dosfs/dosfs.h"
#include "tree/dir_tree.h"

namespace {

void BM_BuildDirTree(benchmark::State& state) {
    const char* dir = std::getenv("KELPO_TREE_BENCH_DIR");
    if (!dir) {
        state.SkipWithError("KELPO_TREE_BENCH_DIR is not set");
        return;
    }
    kelpo::platform::DosFs fs({{'C', dir}}, dir);
    for (auto _ : state) {
        kelpo::tree::DirTree tree;
        kelpo::platform::DirectoryHold hold(fs);
        kelpo::tree::start_dir_tree(tree, "C:\\");
        kelpo::tree::build_dir_tree(tree, tree.root, kelpo::tree::local_lister(fs));
        benchmark::DoNotOptimize(tree.totals.files);
    }
}
BENCHMARK(BM_BuildDirTree)->Unit(benchmark::kMillisecond);

}  // namespace
