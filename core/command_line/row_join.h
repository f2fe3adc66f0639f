#pragma once
// A row of the server window joined as the link handler and --join join: the server list's
// row made into the command line's request, which play_from_command_line carries out.
#include <optional>
#include <string>

#include "core/command_line/command_line.h"
#include "core/language.h"
#include "core/game/launch.h"
#include "core/servers/server_row.h"

namespace varnhold {

// The row's join as the link handler and --join carry it out (play_from_command_line):
// Kind::Play with the row's target or other modification, its address and `password`.
// `options` and `resolution_fragment` are the player's choices, as a click would use them.
// A password row needs a password; a password the rule refuses gives no request.
struct RowJoin {
    std::optional<CommandLineRequest> request;
    std::wstring problem;  // when there is no request: the join problem or the password's
};
RowJoin join_request(const ServerRow& row, const LaunchOptions& options, const std::wstring& resolution_fragment,
                     const std::wstring& password, Lang lang);

}  // namespace varnhold
