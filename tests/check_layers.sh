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
    echo "src/$rel reaches up to $to: $line"
    found=1
done < <(grep -rnE --include='*.h' --include='*.cpp' "$include" "$src")
exit $found
