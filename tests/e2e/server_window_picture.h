#pragma once
// A picture of the server window with a live list, for the README: a few fake game servers
// on 127.0.0.1 listed by a fake list API, the window opened on them and, once their answers
// are in, its pixels written as a PPM file (scripts/server_window_picture.sh makes the PNG).
// It checks nothing beyond the window opening.
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/machine.h"

namespace varnhold::e2e {

// The exit code of "picture-servers <file.ppm>"; nothing when `arguments` name another
// command.
std::optional<int> run_server_window_picture(const std::vector<std::wstring>& arguments, const Paths& paths);

}  // namespace varnhold::e2e
