#!/usr/bin/env bash
# The order of building, kept by the includes: a file of a room of src/ may
# include only its own room and the rooms below it. Prints every include
# that reaches up, and every room the order does not know, and fails when
# there is one. docs/layers.md says why the rooms stand where they do.
# Usage: check_layers.sh <src dir>
set -u
src=${1:?usage: check_layers.sh <src dir>}

# Lowest first.
order=(platform core world sound render effect stage ball background save screens frontend
       scene party modules game)

# Includes still reaching up, as "file room": each is a fault to mend, not
# a licence; the list only shrinks.
exceptions=(
    # The replay player's records and reads (tilts, object and counter
    # frames, the playback position) belong in world/ or behind hooks.
    "src/ball/ball.h save"
    "src/ball/ball_modes.cpp save"
    "src/stage/stage_event.cpp save"
    "src/stage/stage_seesaw.cpp save"
    "src/stage/world.cpp save"
    # Loading a stage loads its background, frees the replays and moves the
    # minimap's origin: calls to become hooks of the game's top.
    "src/stage/stage_load.cpp background"
    "src/stage/stage_load.cpp save"
    "src/stage/stage_load.cpp screens"
    # The sky level of a stage: a stage table kept with the backgrounds.
    "src/stage/stcoli.cpp background"
    # The settings, rankings, story and treasure records the system file
    # saves and the screens show: records for save/ or world/.
    "src/save/sysdata.cpp frontend"
    "src/screens/howto.cpp frontend"
    "src/screens/pause.cpp frontend"
    "src/screens/ranking_board.cpp frontend"
    "src/screens/ranking_board_draw.cpp frontend"
)

found=0
declare -A rank
for i in "${!order[@]}"; do rank[${order[$i]}]=$i; done

for dir in "$src"/*/; do
    room=$(basename "$dir")
    if [[ -z ${rank[$room]:-} ]]; then
        echo "src/$room is in no place of the order"
        found=1
    fi
done
for room in "${order[@]}"; do
    if [[ ! -d $src/$room ]]; then
        echo "no folder $src/$room"
        found=1
    fi
done

include='^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]([a-z_]+)/'
while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest#*:}
    [[ $line =~ $include ]] || continue
    to=${BASH_REMATCH[1]}
    rel=${file#"$src"/}
    from=${rel%%/*}
    [[ -n ${rank[$to]:-} && -n ${rank[$from]:-} ]] || continue
    ((rank[$to] > rank[$from])) || continue
    excused=0
    for e in "${exceptions[@]}"; do
        [[ $e == "src/$rel $to" ]] && excused=1
    done
    ((excused)) && continue
    echo "src/$rel reaches up to $to: $line"
    found=1
done < <(grep -rnE --include='*.h' --include='*.cpp' "$include" "$src")
exit $found
