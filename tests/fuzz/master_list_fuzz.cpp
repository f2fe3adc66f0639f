// A master's answer on any bytes, twice: as the decrypted list, and as the encrypted answer
// (decrypted with a fixed challenge) read whole and as it would come off the network, in
// pieces. The caps hold (4,000 servers, the kept texts in all), only the keys asked are kept,
// a refusal is clean text, and the pieces change nothing of what is read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/servers/master_server.h"
#include "core/servers/server_rows.h"
#include "core/servers/server_text.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using namespace varnhold;

// The challenge the seeds were encrypted for (tests/fuzz/make_seeds.cpp).
constexpr const char* kChallenge = "Ab3dE6gH";

bool asked(const std::string& key) {
    return (std::string(kMasterListKeys) + "\\").find("\\" + key + "\\") != std::string::npos;
}

void check(const MasterList& list) {
    const std::wstring error = text_from_utf8(list.error);
    FUZZ_CHECK(list.entries.size() <= kMaxServerRows, error);
    FUZZ_CHECK(!list.complete || (list.error.empty() && !list.refused), error);
    FUZZ_CHECK(list.complete || !list.error.empty(), L"a list cut short says why");
    if (list.refused) {
        FUZZ_CHECK(list.entries.empty(), error);
        FUZZ_CHECK(clean_shown_text(error) == error, error);
    }
    std::size_t kept = 0;
    for (const MasterEntry& entry : list.entries) {
        FUZZ_CHECK(entry.query_port != 0 && joinable_ipv4(entry.ip), text_from_utf8(dotted_ipv4(entry.ip)));
        for (const auto& key : entry.keys) {
            FUZZ_CHECK(asked(key.first), text_from_utf8(key.first));
            kept += key.second.size();
        }
    }
    FUZZ_CHECK(kept <= kMaxMasterValueBytes, std::to_wstring(kept));
}

bool same(const MasterList& a, const MasterList& b) {
    if (a.complete != b.complete || a.refused != b.refused || a.entries.size() != b.entries.size()) return false;
    for (std::size_t i = 0; i < a.entries.size(); ++i)
        if (a.entries[i].ip != b.entries[i].ip || a.entries[i].query_port != b.entries[i].query_port ||
            a.entries[i].keys != b.entries[i].keys)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    check(read_master_list(bytes, kMaxServerRows));

    // The pieces' size from the input's own size: one byte at a time, a few, a packet's worth.
    static const std::size_t kPieces[] = {1, 3, 64, 1400};
    const std::size_t piece = kPieces[size % 4];
    MasterAnswerReader reader(kMasterGameKey, kChallenge, kMasterListKeys, kMaxServerRows);
    for (std::size_t at = 0; at < size; at += piece)
        if (reader.add(bytes.data() + at, std::min(piece, size - at))) break;
    const MasterList streamed = reader.finish();
    check(streamed);
    if (const auto plain = decrypt_master_answer(bytes, kMasterGameKey, kChallenge)) {
        FUZZ_CHECK(plain->size() < size, std::to_wstring(plain->size()));
        FUZZ_CHECK(same(read_master_list(*plain, kMaxServerRows), streamed), text_from_utf8(streamed.error));
    }
    return 0;
}
