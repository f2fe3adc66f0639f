#pragma once
// The server list's benchmark (scripts/bench.sh): the refresh of 300 fake game servers that
// answer after 0 to 150 ms, timed against a refresh of none, and the launcher's peak working
// set; and, as "bench-servers-limits", every source at once: a slow list, masters, one that
// never answers; and, as "bench-servers-players", the 300 servers with 64 players each. It
// prints figures and asserts nothing.
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/machine.h"

namespace varnhold::e2e {

// The exit code of "bench-servers [runs]"; nothing when `arguments` name another command.
std::optional<int> run_servers_bench(const std::vector<std::wstring>& arguments, const Paths& paths);

}  // namespace varnhold::e2e
