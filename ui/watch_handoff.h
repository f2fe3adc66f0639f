#pragma once
// A watch handed to a new Varnhold process when the last window closes: a process that had
// windows keeps the pages of its controls, theme and display connection after they are gone,
// and one started for the watch alone weighs what a command line's watch weighs.
//
// The two talk over anonymous pipes the new process inherits as its standard input and
// output, so the passwords of the joins never stand on a command line. In order:
//   this process   -> the handoff text (core/command_line/watch_handoff.h)
//   new process    -> "armed": every join armed again there, quietly; or "refused"
//   this process   -> "go", once its own asking has stopped
//   new process    -> "watching": its watch runs, its icon shows
// At every step before "watching" the watch stays this process's: a new process that
// refuses, ends or says nothing within its time leaves this one carrying on as before.
#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "core/servers/server_export.h"
#include "ui/slot_watcher.h"

namespace varnhold::ui {

// The command line's one argument of a process started for a watch.
inline constexpr wchar_t kCarryOnWatchArgument[] = L"--continue-watch";

// True when a new process has the watch now (this one's watch let go, its icon gone), and this
// process may end. `servers` is where that process's "Open servers" reads the servers from.
// This thread's messages are answered meanwhile; the handoff gives up, the watch staying here,
// once `go_on` is false (a window opened again) or the watch has left its asking.
bool hand_watch_over(SlotWatcher& watcher, const ServerExportRequest& servers, const std::wstring& own_program,
                     const std::function<bool()>& go_on);

// The new process's end of the pipes.
class HandoffFromParent {
public:
    HandoffFromParent();
    ~HandoffFromParent();
    HandoffFromParent(const HandoffFromParent&) = delete;
    HandoffFromParent& operator=(const HandoffFromParent&) = delete;

    // Started with the pipes as its standard input and output (not, say, from a console).
    bool connected() const { return in_ && out_; }
    // The handoff text, read up to its "end" line within a few seconds and kMaxHandoffBytes;
    // nothing when the parent sent less, more, or went away.
    std::optional<std::string> read_handoff();
    // One word on a line of its own.
    bool tell(const char* word);
    // True when `word` came within `ms`; false at anything else, a closed pipe or the time.
    bool wait_for(const char* word, DWORD ms);
    void close();

private:
    HANDLE in_ = nullptr;
    HANDLE out_ = nullptr;
    std::string read_;  // what came after the last line taken
};

}  // namespace varnhold::ui
