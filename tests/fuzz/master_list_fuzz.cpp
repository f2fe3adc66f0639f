// A master's answer on any bytes: decrypted with a fixed challenge, then read as a list.
// Also the decrypted list reader straight on the bytes, which reaches far deeper than
// through the cipher.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/master_server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    constexpr std::size_t kCap = 64;
    const auto direct = varnhold::read_master_list(bytes, kCap);
    if (direct.entries.size() > kCap) std::abort();
    if (direct.complete && !direct.error.empty()) std::abort();
    const auto plain = varnhold::decrypt_master_answer(bytes, varnhold::kMasterGameKey, "Ab3dE6gH");
    if (plain) {
        if (plain->size() >= size) std::abort();
        const auto list = varnhold::read_master_list(*plain, kCap);
        if (list.entries.size() > kCap) std::abort();
        for (const auto& entry : list.entries)
            if (entry.query_port == 0) std::abort();
    }
    return 0;
}
