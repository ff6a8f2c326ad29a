// Writes the golden squeezed and encrypted files of tests/golden/formats from their plain
// files. Run once when the set is made; the files are then kept as they are, so that a later
// change of the coder that no longer reads them is seen.
#include <fstream>
#include <iostream>
#include <sstream>

#include "actions/encrypted_file.h"
#include "actions/squeezed_file.h"

using namespace kelpo::actions;

static std::string slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::string dir = argv[1];
    for (const char* name : {"text", "runs", "empty"}) {
        std::string plain = slurp(dir + "/" + name + (std::string(name) == "text" ? ".txt" : ".bin"));
        MemorySource src(plain);
        MemorySink out;
        if (squeeze_stream(src, out) != 0) return 1;
        std::ofstream(dir + "/" + name + ".sqz", std::ios::binary) << out.str();
    }
    struct { const char* plain; const char* out; const char* pw; } enc[] = {
        {"text.txt", "text.enc", "kelpo"}, {"empty.bin", "empty.enc", ""}};
    for (auto& e : enc) {
        std::string plain = slurp(dir + "/" + e.plain);
        MemorySource src(plain);
        MemorySink out;
        EncryptRequest rq;
        rq.password = e.pw;
        if (encrypt_stream(src, out, rq) != 0) return 1;
        std::ofstream(dir + "/" + e.out, std::ios::binary) << out.str();
    }
    return 0;
}
