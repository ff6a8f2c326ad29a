// libFuzzer target: any bytes as an encrypted file, decrypted with a password taken from the
// first input byte's count of characters. Whatever is accepted must encrypt back to the input.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "actions/encrypted_file.h"

using namespace kelpo::actions;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    size_t pw_len = std::min<size_t>(data[0] % 21, size - 1);
    std::string password(reinterpret_cast<const char*>(data + 1), pw_len);
    const uint8_t* file = data + 1 + pw_len;
    size_t file_size = size - 1 - pw_len;
    MemorySource in(file, file_size);
    MemorySink out;
    EncryptRequest rq;
    rq.action = CryptAction::decrypt;
    rq.password = password;
    if (encrypt_stream(in, out, rq) != kEncryptOk) return 0;
    MemorySource plain(out.bytes.data(), out.bytes.size());
    MemorySink enc;
    rq.action = CryptAction::encrypt;
    rq.encrypt_again = true;
    if (encrypt_stream(plain, enc, rq) != kEncryptOk) std::abort();
    // The header is rebuilt from the password, so only the data must come back as it was.
    if (enc.bytes.size() != file_size || !std::equal(enc.bytes.begin() + 14, enc.bytes.end(), file + 14)) std::abort();
    return 0;
}
