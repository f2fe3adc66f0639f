#include "core/servers/server_list.h"

#include "core/game/tiles.h"
#include "core/servers/json_writer.h"
#include "core/servers/server_rows.h"
#include "core/servers/server_text.h"

namespace varnhold {

std::string servers_json(const RefreshResult& result) {
    JsonWriter out;
    const auto text = [&out](const std::wstring& value) { out.string(utf8_from_text(value)); };
    // A source's name and error may quote what a port or the command line gave: made valid
    // UTF-8 before they are written.
    const auto plain = [&out](const std::string& bytes) { out.string(utf8_from_text(text_from_utf8(bytes))); };
    static const std::pair<ServerSource, const char*> kSourceNames[] = {
        {kFromList, "list"},           {kFromMaster, "master"},   {kFromQuery, "query"},
        {kFromFavourite, "favourite"}, {kFromHistory, "history"}, {kFromCache, "cache"},
    };
    out.start_object();
    out.key("servers");
    out.start_array();
    for (const ServerRow& row : result.rows) {
        out.start_object();
        out.key("ip");
        out.string(dotted_ipv4(row.ip));
        out.key("port");
        out.integer(row.port);
        out.key("queryPort");
        out.integer(row.query_port);
        out.key("name");
        text(row.name);
        out.key("map");
        text(row.map);
        out.key("mapSize");
        out.integer(row.map_size);
        out.key("gameType");
        text(row.game_type);
        out.key("variant");
        text(row.variant);
        out.key("humans");
        out.integer(row.humans);
        out.key("bots");
        out.integer(row.bots);
        out.key("reserved");
        out.integer(row.reserved);
        out.key("maxPlayers");
        out.integer(row.max_players);
        out.key("ping");
        if (row.ping_ms) out.integer(*row.ping_ms);
        else out.null();
        out.key("password");
        out.boolean(row.password);
        out.key("ranked");
        out.boolean(row.ranked);
        out.key("sources");
        out.start_array();
        for (const auto& source : kSourceNames)
            if (row.sources & source.first) out.string(source.second);
        out.end_array();
        out.key("providers");
        out.start_array();
        for (std::size_t i = 0; i < result.providers.size() && i < kMaxRefreshMasters; ++i)
            if (row.providers & (1u << i)) plain(result.providers[i]);
        out.end_array();
        out.key("target");
        // A tile by the name --servers and --play take for it ("sf", not the variant "xpack"),
        // so that a script can hand it back.
        std::wstring target = row_target_name(row.target);
        if (row.target.kind == RowTarget::Kind::Tile) target = tile_of(row.target.tile).name;
        if (target.empty()) out.null();
        else text(target);
        out.key("players");
        out.start_array();
        for (const ServerPlayer& player : row.players) {
            out.start_object();
            out.key("name");
            text(player.name);
            out.key("tag");
            if (player.tag) text(*player.tag);
            else out.null();
            out.key("score");
            out.integer(player.score);
            out.key("kills");
            if (player.kills) out.integer(*player.kills);
            else out.null();
            out.key("deaths");
            out.integer(player.deaths);
            out.key("ping");
            out.integer(player.ping);
            out.key("team");
            out.integer(player.team);
            out.key("bot");
            out.boolean(player.bot);
            out.key("pid");
            out.integer(player.pid);
            out.end_object();
        }
        out.end_array();
        out.key("teams");
        out.start_array();
        for (const ServerTeam& team : row.teams) {
            out.start_object();
            out.key("name");
            text(team.name);
            out.key("score");
            out.integer(team.score);
            out.end_object();
        }
        out.end_array();
        out.end_object();
    }
    out.end_array();
    out.key("sources");
    out.start_array();
    for (const SourceOutcome& source : result.sources) {
        out.start_object();
        out.key("name");
        plain(source.name);
        out.key("ok");
        out.boolean(source.ok);
        out.key("servers");
        out.integer(source.servers);
        out.key("error");
        if (source.error.empty()) out.null();
        else plain(source.error);
        out.end_object();
    }
    out.end_array();
    out.end_object();
    return out.text();
}

}  // namespace varnhold
