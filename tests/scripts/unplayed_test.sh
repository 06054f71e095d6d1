#!/usr/bin/env bash
# scripts/unplayed on a tiny program built with the check's counters (clang's
# source-based coverage) and run once: a function the run never entered fails
# the check by name, a kept entry the run now enters is named too, a function
# of a header counts as run when any file ran it, a file-local function is
# counted by its file (two files' helpers of one name are two entries), lambdas
# and the standard library's templates are left out, a source named relative
# to a build folder counts, and the complete reviewed file passes.
#   unplayed_test.sh SCRIPT CXX
set -euo pipefail
script=$(realpath "$1") cxx=$2
case "$("$cxx" --version 2>&1)" in
*clang*) ;;
*) echo "skipped: $cxx is not clang"; exit 0 ;;
esac
profdata=$(command -v llvm-profdata || command -v llvm-profdata-14 || true)
cov=$(command -v llvm-cov || command -v llvm-cov-14 || true)
if [[ -z $profdata || -z $cov ]]; then echo "skipped: no llvm-profdata or llvm-cov"; exit 0; fi
tmp=$(mktemp -d /tmp/kovir-unplayed-test.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
mkdir -p src other

cat > src/shared.h <<'CPP'
// Used by two files; only one of them runs it.
inline int shared_twice(int x) { return x + 7; }
static int header_local(int x) { return x + 8; }
CPP
cat > src/game.cpp <<'CPP'
#include "shared.h"
#include <utility>
namespace board { struct page { int turn(int by) const; }; int page::turn(int by) const { return by; } }
static int helper_never(int x) { return x + 1; }
static int same_name(int x) { return x + 5; }
namespace { struct cell { int v; int grow() const { return v + 1; } }; }
static auto file_lambda = [](int x) { return x + 6; };
int reached(int x) { return x + 2 + same_name(x) + header_local(x); }
int kept_on_purpose(int x) { return helper_never(x) * 2; }
int now_run(int x) { return x * 3; }
int added_never_run(int x) { return x * 4; }
int first_use(int x) { return shared_twice(x); }
int main(int argc, char **) {
    int r = reached(argc) + now_run(argc) + first_use(argc);
    if (argc > 5) {
        cell a{argc}, b{1};
        std::swap(a, b);
        r += board::page{}.turn(argc) + kept_on_purpose(argc) + added_never_run(argc) + a.grow() +
             file_lambda(argc) + [](int x) { return x; }(argc);
    }
    return r == 0;
}
CPP
cat > src/other.cpp <<'CPP'
#include "shared.h"
namespace { int same_name(int x) { return x + 9; } }
int second_use(int x) { return shared_twice(x) + same_name(x) + header_local(x); }
CPP
echo 'int not_ours(int x) { return x; }' > other/lib.cpp

flags="-std=c++20 -O1 -fprofile-instr-generate -fcoverage-mapping"
# A compiler cache with a base folder hands the compiler the source's path
# relative to the build folder: the counts name it through the build folder.
mkdir build
(cd build && "$cxx" $flags -c ../src/other.cpp -o other.o)
"$cxx" $flags src/game.cpp build/other.o other/lib.cpp -o game
LLVM_PROFILE_FILE=run.profraw ./game
"$profdata" merge -o run.profdata run.profraw
"$cov" export -format=text -skip-expansions -instr-profile run.profdata ./game > export.json

fail() { echo "FAIL: $*"; echo "--- output:"; cat out; exit 1; }
run() { set +e; python3 "$script" --counts export.json --sources "$tmp/src" --unreached-kept /dev/null "$@" > out 2>&1; status=$?; set -e; }

run --list
diff <(printf '%s\n' 'added_never_run(int)' 'board::page::turn(int) const' 'kept_on_purpose(int)' \
    'second_use(int)' 'src/game.cpp:cell::grow() const' 'src/game.cpp:helper_never(int)' \
    'src/other.cpp:same_name(int)') out || fail "the list of functions no run entered"

printf '%s\n' '# kept' 'kept_on_purpose(int) | a fault path no road takes' \
    'board::page::turn(int) const | offered to the modules' 'second_use(int) | a debug page' \
    'now_run(int) | wired by another branch' 'src/game.cpp:cell::grow() const | a debug page' \
    'src/other.cpp:same_name(int) | second_use' 'src/game.cpp:same_name(int) | wrong file' > kept.txt
run --kept kept.txt
[[ $status -eq 1 ]] || fail "exit $status, 1 expected"
grep -qx '  added_never_run(int)' out || fail "the function never run is not named"
grep -qx '  now_run(int)' out || fail "the kept entry now run is not named"
grep -qx '  src/game.cpp:helper_never(int)' out || fail "the file-local function never run is not named"
grep -qx '  src/game.cpp:same_name(int)' out || fail "a file's run helper is not told from another's of its name"
grep -q '^  \(kept_on_purpose\|board::page::turn\|reached\|not_ours\|shared_twice\|src/other.cpp\|.*header_local\|.*lambda\|.*\$_\|.*swap\)' out \
    && fail "a reviewed, run, outside, lambda or standard function is named"

printf '%s\n' 'kept_on_purpose(int) | a fault path no road takes' \
    'board::page::turn(int) const | offered to the modules' 'second_use(int) | a debug page' \
    'added_never_run(int) | owed: a road should reach it' 'src/game.cpp:cell::grow() const | a debug page' \
    'src/game.cpp:helper_never(int) | kept_on_purpose' 'src/other.cpp:same_name(int) | second_use' > kept.txt
run --kept kept.txt
[[ $status -eq 0 ]] || fail "exit $status with every function reviewed"
grep -q '7 function(s) no road runs.*; 1 of them owed' out || fail "the owed line is not counted"

# A function a window runs or not by its timing passes run or not run.
for timed in 'now_run(int)' 'second_use(int)'; do
    grep -v '^second_use(int) ' kept.txt > timed.txt
    printf '%s\n' "$timed | timing: a window's frames decide" >> timed.txt
    [[ $timed == 'now_run(int)' ]] && printf '%s\n' 'second_use(int) | a debug page' >> timed.txt
    run --kept timed.txt
    [[ $status -eq 0 ]] || fail "exit $status with $timed kept for its timing"
    grep -q '; 1 run or not by a window' out || fail "the timing line is not counted"
done

# A function scripts/unreached keeps (never referenced) is left out here.
printf '%s\n' 'added_never_run(int) | reviewed there' > unreached.txt
set +e; python3 "$script" --counts export.json --sources "$tmp/src" --unreached-kept unreached.txt --list > out 2>&1; set -e
grep -qx 'added_never_run(int)' out && fail "a function scripts/unreached keeps is listed"

printf '%s\n' 'kept_on_purpose(int)' > kept.txt
run --kept kept.txt
[[ $status -ne 0 ]] && grep -q 'name | reason' out || fail "an entry without its reason is accepted"

# A build that names its sources relative to its own folder (as the compiler
# cache does: "build/unplayed/../../src/game.cpp") counts them all the same.
mkdir -p build/unplayed
(cd build/unplayed && "$cxx" $flags ../../src/game.cpp ../../src/other.cpp ../../other/lib.cpp -o game &&
    LLVM_PROFILE_FILE=run.profraw ./game && "$profdata" merge -o run.profdata run.profraw &&
    "$cov" export -format=text -skip-expansions -instr-profile run.profdata ./game > ../../export.json)
run --list
diff <(printf '%s\n' 'added_never_run(int)' 'board::page::turn(int) const' 'kept_on_purpose(int)' \
    'second_use(int)' 'src/game.cpp:cell::grow() const' 'src/game.cpp:helper_never(int)' \
    'src/other.cpp:same_name(int)') out || fail "the list of a build naming its sources relatively"
echo "ok"
