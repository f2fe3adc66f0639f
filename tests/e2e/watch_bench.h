#pragma once
// The watch's benchmark (scripts/bench.sh), figures only, never asserted:
//   "bench-watch-start <game folder> [flips]": slot to start. A fake server full until it
//       frees one slot at a random moment of the watch's pace; the time from its first
//       answer with room, and from the moment it freed, to the stub game's start, over
//       each flip (a watch of its own from the command line), median and worst.
//   "bench-watch-cost [seconds]": cost while watching. Ten full servers
//       watched from the server window, the window closed then, which hands the watch to a
//       new process of the launcher's own: that process's processor time over the seconds as
//       a share of one core, its working set beside the main window's (the first process's,
//       when no handover came), and the queries that left in any 2 s.
// The settings file must name the game folder with a language (so no dialog shows); the
// stub game is its bf2.exe, whose log the bench reads.
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/machine.h"

namespace varnhold::e2e {

// The exit code of a bench-watch command; nothing when `arguments` name another command.
std::optional<int> run_watch_bench(const std::vector<std::wstring>& arguments, const Paths& paths);

}  // namespace varnhold::e2e
