#include "core/command_line/row_join.h"

#include "core/servers/server_view.h"

namespace varnhold {

RowJoin join_request(const ServerRow& row, const LaunchOptions& options, const std::wstring& resolution_fragment,
                     const std::wstring& password, Lang lang) {
    RowJoin join;
    join.problem = join_problem(row, lang);
    if (!join.problem.empty()) return join;
    if (row.password && password.empty()) {
        join.problem = text(TextId::JoinNeedsPassword, lang);
        return join;
    }
    if (!password.empty()) {
        join.problem = password_refusal(password, lang);
        if (!join.problem.empty()) return join;
    }

    CommandLineRequest request;
    request.kind = CommandLineRequest::Kind::Play;
    if (row.target.kind == RowTarget::Kind::Tile) {
        request.target = row.target.tile;
    } else {
        // As the link handler's request for a modification without a tile.
        request.target = Target::StockGame;
        request.other_mod = row.target.mod;
    }
    request.join = ServerJoin{row_address(row), password};
    request.options = options;
    request.options.join.reset();  // the join's fragment is made by the start, from `join`
    request.resolution_fragment = resolution_fragment;
    join.request = std::move(request);
    return join;
}

}  // namespace varnhold
