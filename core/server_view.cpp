#include "core/server_view.h"

namespace varnhold {

ServerSort default_server_sort() { return ServerSort{}; }
ServerSort sort_after_click(const ServerSort& current, ServerColumn clicked) {
    (void)current;
    return ServerSort{clicked, false};
}
ServerAddress row_address(const ServerRow& row) { return ServerAddress{L"", row.port}; }
bool row_has_address(const ServerRow&, const ServerAddress&) { return false; }
bool row_is_full(const ServerRow& row) { return row.max_players - row.reserved - row.humans <= 0; }
bool row_not_installed(const ServerRow& row) {
    return row.target.kind == RowTarget::Kind::OtherMod && !row.target.installed;
}
std::wstring search_folded(const std::wstring& text) { return text; }
bool row_passes(const ServerRow&, const ServerFilters&, const ServerTabs&) { return true; }
std::vector<std::size_t> shown_rows(const std::vector<ServerRow>& rows, const ServerFilters&, const ServerSort&,
                                    const ServerTabs&) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < rows.size(); ++i) out.push_back(i);
    return out;
}
std::wstring column_title(ServerColumn, Lang) { return L""; }
std::wstring cell_text(const ServerRow&, ServerColumn, Lang) { return L""; }
std::wstring status_line(const ServerStatus&, Lang) { return L""; }
std::wstring join_problem(const ServerRow&, Lang) { return L""; }
RowJoin join_request(const ServerRow&, const LaunchOptions&, const std::wstring&, const std::wstring&, Lang) {
    return RowJoin{};
}

}  // namespace varnhold
