#!/usr/bin/env bash
# scripts/unreached on a tiny program linked as the game's check links it
# (unoptimised, a section per function, the build's linker collecting them):
# a function added without a caller fails the check by name, a kept entry the
# program now calls is named too, and the complete reviewed file passes.
#   unreached_test.sh SCRIPT CXX [LINKER]
set -euo pipefail
script=$(realpath "$1") cxx=$2 linker=${3:-}
tmp=$(mktemp -d /tmp/kovir-unreached-test.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
mkdir -p src other

cat > src/game.cpp <<'CPP'
namespace board { struct page { int turn(int by) const; }; int page::turn(int by) const { return by; } }
int twin(int x) { return x; }
int twin(const char *s) { return s[0]; }
static int helper(int x) { return x + 1; }
int reached(int x) { return helper(x); }
int kept_on_purpose(int x) { return x * 2; }
int now_called(int x) { return x * 3; }
int added_without_caller(int x) { return helper(x) * 4; }
int (*const table[])(int) = {reached};
int main(int argc, char **) { return table[0](argc) + now_called(argc) + twin(argc); }
CPP
# An object outside the folder checked: its dead functions are not listed.
echo 'int not_ours(int x) { return x; }' > other/lib.cpp

ld=${linker:+-fuse-ld=$linker}
"$cxx" -std=c++20 -O0 -ffunction-sections -c src/game.cpp -o src/game.o
"$cxx" -std=c++20 -O0 -ffunction-sections -c other/lib.cpp -o other/lib.o
"$cxx" $ld -no-pie src/game.o other/lib.o -o game -Wl,--gc-sections -Wl,--print-gc-sections > link.log 2>&1

fail() { echo "FAIL: $*"; echo "--- output:"; cat out; exit 1; }
run() { set +e; python3 "$script" --link-log link.log --objects src/ "$@" > out 2>&1; status=$?; set -e; }

run --list
diff <(printf '%s\n' 'added_without_caller(int)' 'board::page::turn(int) const' \
    'kept_on_purpose(int)' 'twin(char const*)') out \
    || fail "the list of functions never referenced"

printf '%s\n' '# kept' 'kept_on_purpose(int) | a service no caller of this program uses' \
    'twin(char const*) | replaced by the one of the int' 'board::page::turn(int) const | offered to the modules' \
    'now_called(int) | wired by another branch' 'twin(int) | an overload the program calls' > kept.txt
run --kept kept.txt
[[ $status -eq 1 ]] || fail "exit $status, 1 expected"
grep -qx '  added_without_caller(int)' out || fail "the function without a caller is not named"
grep -qx '  now_called(int)' out || fail "the kept entry now called is not named"
grep -qx '  twin(int)' out || fail "the kept overload the program calls is not named"
grep -q '^  \(kept_on_purpose\|twin(char\|board::page::turn\|reached\|helper\|not_ours\)' out && fail "a reviewed or reached function is named"

printf '%s\n' 'kept_on_purpose(int) | a service no caller of this program uses' \
    'twin(char const*) | replaced by the one of the int' 'board::page::turn(int) const | offered to the modules' \
    'added_without_caller(int) | a service no caller of this program uses' > kept.txt
run --kept kept.txt
[[ $status -eq 0 ]] || fail "exit $status with every function reviewed"

printf '%s\n' 'kept_on_purpose(int)' > kept.txt
run --kept kept.txt
[[ $status -ne 0 ]] && grep -q 'name | reason' out || fail "an entry without its reason is accepted"
echo "unreached: the check names what it must"
