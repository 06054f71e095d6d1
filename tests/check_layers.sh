#!/usr/bin/env bash
# The order of building, kept by the includes: a folder of src/ may include
# only the folders below it. Prints every include that reaches up and fails
# when there is one. Usage: check_layers.sh <src dir>
set -u
src=${1:?usage: check_layers.sh <src dir>}
found=0

# folder  the folders its files must not include
rules=(
    "core   world render stage ball sound background screens frontend save scene party game modules"
    "world  render stage ball sound background screens frontend save scene party game modules"
    "render stage ball"
    "stage  ball"
)

for rule in "${rules[@]}"; do
    read -r dir banned <<<"$rule"
    if [[ ! -d $src/$dir ]]; then
        echo "no folder $src/$dir"
        found=1
        continue
    fi
    pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]($(tr ' ' '|' <<<"$banned"))/"
    if hits=$(grep -rnE --include='*.h' --include='*.cpp' "$pattern" "$src/$dir"); then
        echo "src/$dir reaches up:"
        echo "$hits"
        found=1
    fi
done
exit $found
