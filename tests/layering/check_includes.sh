#!/usr/bin/env bash
# Which folder may include from which. The windows (ui/) see the core, its ports and the
# shared handle owners (common/), never the real ports (win32/) or the program (app/) that
# builds them; the real ports see no window; the core, common/ and the picture decoder
# (image/) see nothing of the folders above them. Inside the core, each room sees only the
# rooms below it: core/ itself (ports, errors, texts), then game/, join/, servers/, watch/ and
# command_line/ on top. Each include that
# runs the wrong way is named, and so is a CMakeLists.txt that links or reaches into such a
# folder.
#
#   check_includes.sh <source root>   checks the tree
#   check_includes.sh --self-test     checks that a wrong include in a made-up tree is caught
set -euo pipefail

# folder : the folders it must not include from ("core/." is core/'s own files, not its rooms)
rules=(
  "ui:win32 app"
  "win32:ui app"
  "core:ui win32 app common"
  "core/.:core/game core/join core/servers core/watch core/command_line"
  "core/game:core/join core/servers core/watch core/command_line"
  "core/join:core/servers core/watch core/command_line"
  "core/servers:core/watch core/command_line"
  "core/watch:core/command_line"
  "common:ui win32 app core"
  "image:ui win32 app core common"
)

check_tree() {
  local root=$1 failures=0 checked=0 rule folder
  for rule in "${rules[@]}"; do
    folder=${rule%%:*}
    local -a forbidden=(${rule#*:})
    [ -d "$root/$folder" ] || { echo "no folder $root/$folder"; return 1; }
    local -a depth=()
    [[ $folder == */. ]] && depth=(-maxdepth 1)

    # Header names of the folder itself win over the same name elsewhere.
    local -A own=() foreign=()
    local name f
    while IFS= read -r name; do own[$name]=1; done < <(find "$root/$folder" "${depth[@]}" -name '*.h' -printf '%f\n')
    for f in "${forbidden[@]}"; do
      [ -d "$root/$f" ] || continue
      while IFS= read -r name; do foreign[$name]=$f; done < <(find "$root/$f" -name '*.h' -printf '%f\n')
    done

    local file line include first base
    local pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)"'
    while IFS= read -r file; do
      while IFS= read -r line; do
        [[ $line =~ $pattern ]] || continue
        include=${BASH_REMATCH[1]}
        checked=$((checked + 1))
        first=$include
        while [[ $first == ../* ]]; do first=${first#../}; done
        first=${first%%/*}
        base=${include##*/}
        for f in "${forbidden[@]}"; do
          if [[ $include == */* && ( $first == "$f" || ${include#../} == "$f"/* ) ]]; then
            echo "${file#"$root"/}: #include \"$include\" reaches into $f/"
            failures=$((failures + 1))
          fi
        done
        if [[ -n ${foreign[$base]:-} && -z ${own[$base]:-} ]]; then
          echo "${file#"$root"/}: #include \"$include\" is ${foreign[$base]}/$base"
          failures=$((failures + 1))
        fi
      done < "$file"
    done < <(find "$root/$folder" "${depth[@]}" \( -name '*.h' -o -name '*.cpp' -o -name '*.rc' \))

    local cmake=$root/$folder/CMakeLists.txt content
    if [[ $folder != core/* && -f "$cmake" ]]; then
      content=$(<"$cmake")
      for f in "${forbidden[@]}"; do
        if [[ $content =~ varnhold_$f([^a-z_]|$) || $content =~ SOURCE_DIR\}/$f([^a-z_]|$) ]]; then
          echo "$folder/CMakeLists.txt: links or includes $f/"
          failures=$((failures + 1))
        fi
      done
    fi
  done
  # A check that looked at nothing would pass whatever the tree holds.
  if [ "$checked" -eq 0 ]; then
    echo "no includes found under $root: nothing was checked"
    return 1
  fi
  if [ "$failures" -gt 0 ]; then
    echo "$failures include(s) run the wrong way"
    return 1
  fi
  echo "ok: $checked includes, none runs the wrong way"
}

self_test() {
  local tree status=0 out
  tree=$(mktemp -d)
  trap 'rm -rf "$tree"' RETURN
  mkdir -p "$tree"/{ui,core,common,win32,app,image} "$tree"/core/{game,join,servers,watch,command_line}
  printf '#include "ports.h"\n' > "$tree/core/launch.cpp"
  : > "$tree/core/ports.h"
  printf '#include "core/ports.h"\n#include "core/game/launch.h"\n' > "$tree/core/servers/server_list.cpp"
  : > "$tree/core/game/launch.h"
  : > "$tree/core/servers/server_list.h"
  printf '#include <windows.h>\n' > "$tree/common/win32_handles.h"
  : > "$tree/win32/win32_ports.h"
  : > "$tree/app/resource.h"
  printf '#include "ports.h"\n#include "common/win32_handles.h"\n' > "$tree/ui/form.cpp"
  out=$(check_tree "$tree") || { echo "a clean tree was refused:"; echo "$out"; return 1; }
  local bad
  for bad in '#include "win32_ports.h"' '#include "../app/resource.h"' '#include "win32/win32_ports.h"'; do
    printf '%s\n' "$bad" > "$tree/ui/main_window.cpp"
    if out=$(check_tree "$tree"); then
      echo "not caught: $bad"
      status=1
    fi
  done
  rm -f "$tree/ui/main_window.cpp"
  # A room of the core reaching up into a room above it, and the core's own files into a room.
  local place
  for place in core/game/resolution.cpp core/errors.cpp; do
    printf '#include "core/servers/server_list.h"\n' > "$tree/$place"
    if out=$(check_tree "$tree"); then
      echo "not caught: $place including core/servers/"
      status=1
    fi
    rm -f "$tree/$place"
  done
  # The watch sits above the server list and below the command line.
  printf '#include "core/command_line/command_line.h"\n' > "$tree/core/watch/slot_watch.cpp"
  if out=$(check_tree "$tree"); then
    echo "not caught: core/watch/ including core/command_line/"
    status=1
  fi
  rm -f "$tree/core/watch/slot_watch.cpp"
  printf '#include "ui/form.h"\n' > "$tree/win32/network.cpp"
  if out=$(check_tree "$tree"); then
    echo "not caught: win32/ including ui/"
    status=1
  fi
  rm -f "$tree/win32/network.cpp"
  printf 'target_link_libraries(varnhold_ui PUBLIC varnhold_win32)\n' > "$tree/ui/CMakeLists.txt"
  if out=$(check_tree "$tree"); then
    echo "not caught: ui/ linking varnhold_win32"
    status=1
  fi
  [ "$status" -eq 0 ] && echo "ok: every wrong include of the made-up tree was caught"
  return "$status"
}

case ${1:-} in
  --self-test) self_test ;;
  "") echo "usage: check_includes.sh <source root> | --self-test" >&2; exit 2 ;;
  *) check_tree "$1" ;;
esac
