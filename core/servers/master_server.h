#pragma once
// The master servers: the list protocol the game itself uses to find servers (one TCP
// exchange on the master's list port), its answer's decryption, and the reading of the
// decrypted list. Written from the protocol's public description. Pure.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/servers/server_row.h"

namespace varnhold {

// The game's name and key on every master.
constexpr const char* kMasterGameName = "battlefield2";
constexpr const char* kMasterGameKey = "hW6m9a";

struct KnownMaster {
    const char* name;  // as the sources call it
    const char* host;
    std::uint16_t port;
};

// The masters in use since the original service closed in 2014, each run by a community
// project (docs/masters.md says where each row comes from); they list mostly the same
// servers, so every one is asked and the rows merged.
extern const std::array<KnownMaster, 6> kKnownMasters;

// What the list request asks of each server besides its address. Some masters (BF2Hub)
// answer a request without keys with nothing at all.
extern const char* const kMasterListKeys;

// The list request: the game's name, the client's 8-character challenge, a filter in the
// masters' own filter language (empty for every server) and the keys, each after a '\'.
std::string master_list_request(const std::string& challenge, const std::string& filter, const std::string& keys);

// The filter for one target's servers: its variant, or Project Reality's variants; empty
// for a target without a variant of its own.
std::string master_filter_for(const RowTarget& target);

// The answer's payload, decrypted with the game's key and the challenge sent; the answer may
// be cut short, and so is then the payload. Nullopt when the answer is too short to hold
// even its header.
std::optional<std::string> decrypt_master_answer(const std::string& answer, const std::string& game_key,
                                                 const std::string& challenge);

struct MasterEntry {
    std::uint32_t ip = 0;
    std::uint16_t query_port = 0;
    std::map<std::string, std::string> keys;  // of the keys asked, those the master gave
};

struct MasterList {
    std::vector<MasterEntry> entries;
    bool complete = false;  // the list's end mark was read
    bool refused = false;   // the master refused the list; `error` is then its own text, cleaned
    std::string error;      // why reading stopped before the end mark, if it did
};

// Caps of one master's answer: its bytes, and the key values kept from it in all.
constexpr std::size_t kMaxMasterAnswer = 4 * 1024 * 1024;
constexpr std::size_t kMaxMasterValueBytes = 1024 * 1024;

// Reads a master's answer as it arrives, piece by piece: decrypts each piece where the last
// one left the cipher, and reads the list from it up to its end mark, the master's refusal,
// or a cap. A master keeps its connection open after the list (for updates and keep-alives),
// so the end mark, not the end of the connection, says that the list is whole.
class MasterAnswerReader {
public:
    // `asked_keys` as sent ("\\key\\key..."): only these keys' values are kept.
    MasterAnswerReader(const std::string& game_key, const std::string& challenge, const std::string& asked_keys,
                       std::size_t max_entries);
    ~MasterAnswerReader();
    MasterAnswerReader(const MasterAnswerReader&) = delete;
    MasterAnswerReader& operator=(const MasterAnswerReader&) = delete;

    // Takes the next bytes of the answer; true once no more are needed (the list was read to
    // its end, refused, or stopped at a cap or at what breaks the format).
    bool add(const char* bytes, std::size_t size);
    bool done() const;
    // The list as far as it came; one that is not done says where it was cut.
    MasterList finish();

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Reads a whole decrypted list: the servers' addresses (their query ports) and the keys asked.
// Stops at the first thing that breaks the format or a cap, keeping what came before.
MasterList read_master_list(const std::string& payload, std::size_t max_entries,
                            const std::string& asked_keys = kMasterListKeys);

}  // namespace varnhold
