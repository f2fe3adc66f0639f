#pragma once
// The commands scripts/demo.sh gives the driver: lay out a stand-in game folder, register
// it as the game's, and click through the launcher's first start.
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/machine.h"

namespace varnhold::e2e {

// The exit code of the demo command `arguments` names ("layout <folder>", "register
// <folder>" or "demo-click"); nothing when they name none.
std::optional<int> run_demo_command(const std::vector<std::wstring>& arguments, const Paths& paths);

}  // namespace varnhold::e2e
