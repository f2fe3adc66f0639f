#pragma once
// One refresh of the server list, or one asking again of the servers a window shows, on a
// thread of its own. It posts its rows to the window as they come (kRefreshRows, at most one
// such message waiting at a time, so a slow window is never flooded) and posts kRefreshEnded
// when it is over; the window takes the rows with take_rows() and reads `result` only after
// kRefreshEnded. One at a time: both kinds use the one socket of the network.
#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ports.h"
#include "core/servers/network_ports.h"
#include "core/servers/server_list.h"

namespace varnhold::ui {

inline constexpr UINT kRefreshEnded = WM_APP + 25;
inline constexpr UINT kRefreshRows = WM_APP + 26;

// The rows as a refresh last handed them over, with the sources it was still asking and the
// names of its providers (RefreshProgress, copied off the refresh's thread).
struct RefreshRows {
    std::vector<ServerRow> rows;
    std::vector<std::string> asking;
    std::vector<std::string> providers;
};

struct RefreshJob {
    RefreshJob();
    ~RefreshJob();
    RefreshJob(const RefreshJob&) = delete;
    RefreshJob& operator=(const RefreshJob&) = delete;

    RefreshSettings settings;
    RefreshPlace place;
    NetworkPorts* network = nullptr;
    FileSystem* files = nullptr;
    HWND window = nullptr;
    CancelFlag cancel{false};
    RefreshResult result;
    HANDLE thread = nullptr;
    // Asking again: the rows asked, where they were in the window's rows, and as they came back.
    bool requery = false;
    std::vector<ServerRow> asked;
    std::vector<std::size_t> asked_at;
    std::vector<ServerRow> requeried;

    // Runs the job on a thread of its own, which holds its own share of it; false when no
    // thread could be had.
    static bool start(const std::shared_ptr<RefreshJob>& job);
    // The rows handed over since the last take, if any: the window's answer to kRefreshRows.
    std::optional<RefreshRows> take_rows();

private:
    static DWORD WINAPI run(void* parameter);
    void hand_over(const RefreshProgress& progress);

    CRITICAL_SECTION lock_;
    std::optional<RefreshRows> waiting_;  // under lock_
    bool posted_ = false;                 // under lock_: a kRefreshRows not yet taken
};

}  // namespace varnhold::ui
