// The favourites and history reader on any bytes: every address it returns must pass the
// same rules a link's address does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/servers/server_files.h"
#include "core/join/server_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto addresses = varnhold::read_server_addresses(bytes, varnhold::kMaxFavourites);
    if (addresses.size() > varnhold::kMaxFavourites) std::abort();
    for (const varnhold::ServerAddress& address : addresses) {
        if (!varnhold::host_problem(address.host).empty()) std::abort();
        if (address.port == 0) std::abort();
    }
    return 0;
}
