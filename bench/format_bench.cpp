// The squeeze and encrypt engines on big files, through the DOS view as F5 runs them.
// bench/format_bench.sh prepares KELPO_FORMAT_BENCH_DIR (TEXT.TXT, MIXED.TXT, RANDOM.BIN, OUT/)
// and times gzip -1, gzip -d and cp on the same files beside these.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "actions/encrypted_file.h"
#include "actions/squeezed_file.h"
#include "platform/dosfs/dosfs.h"

namespace {

namespace fs = std::filesystem;
using namespace kelpo;

const char* bench_dir() { return std::getenv("KELPO_FORMAT_BENCH_DIR"); }

std::unique_ptr<platform::DosFs> bench_fs() {
    return std::make_unique<platform::DosFs>(std::vector<platform::DriveMapping>{{'C', bench_dir()}}, bench_dir());
}

// The output of the last round goes before the next, untimed: like gzip and cp in
// format_bench.sh, each round writes a new file. (Replacing a file costs more on ext4, which
// writes the new file's data out at the rename over the old one.)
void drop_output(benchmark::State& state, const std::string& name) {
    state.PauseTiming();
    std::error_code ec;
    fs::remove(fs::path(bench_dir()) / "OUT" / name, ec);
    state.ResumeTiming();
}

void report(benchmark::State& state, const std::string& name) {
    auto bytes = fs::file_size(fs::path(bench_dir()) / name);
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}

// A host file written as it comes.
class HostSink : public actions::ByteSink {
public:
    explicit HostSink(const fs::path& p) : out_(p, std::ios::binary) {}
    platform::DosResult write(const void* buf, size_t len) override {
        out_.write(static_cast<const char*>(buf), static_cast<std::streamsize>(len));
        return out_ ? platform::DosResult::ok : platform::DosResult::disk_full;
    }

private:
    std::ofstream out_;
};

void squeeze_then_unsqueeze(benchmark::State& state, const char* name, bool unsqueeze) {
    if (!bench_dir()) return state.SkipWithError("KELPO_FORMAT_BENCH_DIR is not set");
    auto dosfs = bench_fs();
    const std::string sq = std::string(name) + ".SQ";
    if (unsqueeze) {
        // Squeezed whatever its size (the engine over files keeps no form larger than its input).
        actions::FileSource in(*dosfs, platform::EntryName::in("C:\\", name));
        HostSink out(fs::path(bench_dir()) / "OUT" / sq);
        if (!in.open() || actions::squeeze_stream(in, out) != 0) return state.SkipWithError("squeeze failed");
    }
    actions::SqueezeFileReport rep;
    for (auto _ : state) {
        drop_output(state, std::string(name) + (unsqueeze ? ".UN" : ".SQ"));
        int r = unsqueeze ? actions::unsqueeze_file(*dosfs, platform::EntryName::in("C:\\OUT", sq),
                                                    platform::EntryName::in("C:\\OUT", std::string(name) + ".UN"))
                          : actions::squeeze_file(*dosfs, platform::EntryName::in("C:\\", name),
                                                  platform::EntryName::in("C:\\OUT", sq), std::nullopt, &rep);
        if (r != 0) return state.SkipWithError("engine failed");
    }
    report(state, name);
    if (!unsqueeze)
        state.counters["squeezed_ratio"] = static_cast<double>(rep.output_bytes) / static_cast<double>(rep.input_bytes);
}

void BM_SqueezeText(benchmark::State& s) { squeeze_then_unsqueeze(s, "TEXT.TXT", false); }
void BM_UnsqueezeText(benchmark::State& s) { squeeze_then_unsqueeze(s, "TEXT.TXT", true); }
void BM_SqueezeMixed(benchmark::State& s) { squeeze_then_unsqueeze(s, "MIXED.TXT", false); }
void BM_UnsqueezeMixed(benchmark::State& s) { squeeze_then_unsqueeze(s, "MIXED.TXT", true); }
void BM_SqueezeRandom(benchmark::State& s) { squeeze_then_unsqueeze(s, "RANDOM.BIN", false); }
void BM_UnsqueezeRandom(benchmark::State& s) { squeeze_then_unsqueeze(s, "RANDOM.BIN", true); }

void crypt(benchmark::State& state, bool decrypt) {
    if (!bench_dir()) return state.SkipWithError("KELPO_FORMAT_BENCH_DIR is not set");
    auto dosfs = bench_fs();
    actions::EncryptRequest rq;
    rq.password = "benchmark pass";
    auto plain = platform::EntryName::in("C:\\", "RANDOM.BIN");
    auto enc = platform::EntryName::in("C:\\OUT", "RANDOM.ENC");
    auto back = platform::EntryName::in("C:\\OUT", "RANDOM.DEC");
    if (decrypt && actions::encrypt_file(*dosfs, plain, enc, rq) != 0) return state.SkipWithError("encrypt failed");
    for (auto _ : state) {
        drop_output(state, decrypt ? "RANDOM.DEC" : "RANDOM.ENC");
        rq.action = decrypt ? actions::CryptAction::decrypt : actions::CryptAction::encrypt;
        if (actions::encrypt_file(*dosfs, decrypt ? enc : plain, decrypt ? back : enc, rq) != 0)
            return state.SkipWithError("engine failed");
    }
    report(state, "RANDOM.BIN");
}
void BM_Encrypt(benchmark::State& s) { crypt(s, false); }
void BM_Decrypt(benchmark::State& s) { crypt(s, true); }

BENCHMARK(BM_SqueezeText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UnsqueezeText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqueezeMixed)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UnsqueezeMixed)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqueezeRandom)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UnsqueezeRandom)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Encrypt)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Decrypt)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
