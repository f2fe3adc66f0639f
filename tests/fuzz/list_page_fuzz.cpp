// The list API's page reader on any bytes: it must refuse or read, never crash, hang or
// break a cap it promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/server_list_api.h"
#include "core/server_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    const varnhold::ListPage page = varnhold::read_list_page(body);
    if (page.read == !page.error.empty()) std::abort();
    if (page.rows.size() > varnhold::kMaxPageRows) std::abort();
    for (const varnhold::ServerRow& row : page.rows) {
        if (row.port == 0 || row.ip == 0) std::abort();
        if (row.name.size() > 2 * varnhold::kShownTextLength || row.map.size() > 2 * varnhold::kShownTextLength)
            std::abort();
        if (row.humans < 0 || row.bots < 0) std::abort();
    }
    return 0;
}
