# The two commands of the README, plus a few conveniences.
#   make run    set up, build (release), generate the demo disc, play it
#   make test   set up, build (debug: AddressSanitizer + UBSan), run every test
JOBS   ?= $(shell nproc)
WERROR := $(if $(filter true,$(CI)),ON,OFF)
ARGS   ?=

.PHONY: all setup run test release debug bench format clean

all: release

setup:
	@bash scripts/setup

debug: setup
	cmake --preset debug -DKOVIR_WERROR=$(WERROR)
	cmake --build --preset debug -j $(JOBS)

release: setup
	cmake --preset release -DKOVIR_WERROR=$(WERROR)
	cmake --build --preset release -j $(JOBS)

test: debug
	ctest --preset debug -j $(JOBS)

run: release
	bash scripts/run-game $(ARGS)

bench: release
	bash scripts/run-benchmarks

format:
	find src tests tools bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf build
