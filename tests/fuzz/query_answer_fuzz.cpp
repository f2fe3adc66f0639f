// A server's query answer on any bytes: the input is cut into datagrams at each "\n--\n"
// and fed to one request's assembler in that order, with the id 0x01020304.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/servers/server_query.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    varnhold::AnswerAssembler parts(0x01020304);
    std::size_t start = 0;
    int packets = 0;
    for (;;) {
        const std::size_t end = bytes.find("\n--\n", start);
        const std::string packet = bytes.substr(start, end == std::string::npos ? std::string::npos : end - start);
        parts.add(packet.substr(0, 1400), packet.size() > 1400);
        ++packets;
        if (end == std::string::npos) break;
        start = end + 4;
    }
    if (parts.complete() && parts.refused()) std::abort();
    if (const auto answer = parts.answer()) {
        if (!parts.complete()) std::abort();
        if (answer->bots > answer->players || answer->players > static_cast<int>(varnhold::kMaxAnswerPlayers))
            std::abort();
        const varnhold::AnsweredServer server = varnhold::row_from_answer(*answer);
        if (server.game_port && *server.game_port == 0) std::abort();
        if (server.row.humans < 0) std::abort();
    }
    (void)packets;
    return 0;
}
