# The two commands of the README, plus a few conveniences.
#   make run    set up, build the game and the writers (release), generate the
#               demo disc, play it
#   make test   set up, build the game, the writers, the disc and the tests
#               (debug: AddressSanitizer + UBSan), run every test
#   make bench  the game and the benchmarks (release), run them
#   make road   what `make run` builds (release, GCC), played headless along a
#               short road whose stops are checked (scripts/release-road); CI
#               runs it after `make test`
#   make unreached  list the functions of src/ the game never references and
#               check them against scripts/unreached-kept.txt (scripts/unreached:
#               a build of its own, unoptimised, in build/unreached)
#   make unplayed  play the game along a player's roads in a build that counts
#               each function's runs and check the functions no road ran
#               against scripts/unplayed-kept.txt (scripts/unplayed: a build of
#               its own in build/unplayed)
#   make fuzz   build the libFuzzer targets (clang) and run each FUZZ_SECONDS
#               (default 180), FUZZ_JOBS (default 3) at a time; FUZZ_TARGETS
#               picks some (e.g. make fuzz FUZZ_SECONDS=10 FUZZ_TARGETS="lz tpl")
JOBS   ?= $(shell nproc)
WERROR := $(if $(filter true,$(CI)),ON,OFF)
ARGS   ?=
FUZZ_SECONDS ?= 180
FUZZ_JOBS    ?= 3
FUZZ_TARGETS ?=

.PHONY: all setup run test road release release-configure debug bench fuzz fuzz-build ci-time format clean unreached unplayed

all: release

setup:
	@bash scripts/setup

debug: setup
	cmake --preset debug -DKOVIR_WERROR=$(WERROR)
	cmake --build --preset debug -j $(JOBS)

release-configure: setup
	cmake --preset release -DKOVIR_WERROR=$(WERROR)

release: release-configure
	cmake --build --preset release -j $(JOBS)

test: debug
	ctest --preset debug -j $(JOBS)

run: release-configure
	cmake --build --preset release -j $(JOBS) --target kovir_run
	bash scripts/run-game $(ARGS)

# On CI the release road's build leaves out the debug information, which
# nobody reads there: GCC makes the same code, in about a fifth less time.
ROAD_DEBUG_INFO := $(if $(filter true,$(CI)),-DKOVIR_RELEASE_DEBUG_INFO=,)

road: setup
	cmake --preset release -DKOVIR_WERROR=$(WERROR) $(ROAD_DEBUG_INFO)
	cmake --build --preset release -j $(JOBS) --target kovir_run
	bash scripts/release-road

bench: release-configure
	cmake --build --preset release -j $(JOBS) --target kovir_run kovir-bench
	bash scripts/run-benchmarks

unreached: setup
	JOBS=$(JOBS) python3 scripts/unreached

unplayed:
	@bash scripts/setup unplayed
	JOBS=$(JOBS) python3 scripts/unplayed

# What CI costs on two cores: a clean clone's `make test` and `make road`, timed.
ci-time:
	bash scripts/ci-time

fuzz-build: setup
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS) --target fuzz_all

fuzz: fuzz-build
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) bash scripts/run-fuzz $(FUZZ_TARGETS)

format:
	find src tests tools bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf build
