#pragma once
// The server window's remembered choices (sort, filters, target, tab, size, the details' share), in a small
// text file of "key=value" lines beside the settings record, which stays as it is. Read
// with a cap; a missing, damaged or unknown value takes its default. Written whole.
#include <cstddef>
#include <string>

#include "core/ports.h"
#include "core/servers/server_view.h"

namespace varnhold {

constexpr const wchar_t* kServerWindowFile = L"servers-window.txt";
constexpr std::size_t kMaxServerWindowFile = 4 * 1024;

struct ServerWindowSettings {
    ServerSort sort = default_server_sort();
    ServerFilters filters;   // the search text is not remembered
    int width = 0;           // 0: the window's own default size
    int height = 0;
    // The details pane's share of the height the list and it have, in thousandths; 0: the
    // window's own default. A share, so that the split follows the window's size.
    int details_share = 0;
};

// Sizes outside this range are taken as "no size remembered".
constexpr int kMinServerWindowSide = 200;
constexpr int kMaxServerWindowSide = 16384;
// Shares outside this range are taken as "none remembered": neither part may vanish.
constexpr int kMinDetailsShare = 100;
constexpr int kMaxDetailsShare = 900;

std::string server_window_settings_text(const ServerWindowSettings& settings);
ServerWindowSettings read_server_window_settings_text(const std::string& text);

ServerWindowSettings read_server_window_settings(FileSystem& files, const std::wstring& settings_folder);
bool write_server_window_settings(FileSystem& files, const std::wstring& settings_folder,
                                  const ServerWindowSettings& settings);

}  // namespace varnhold
