# The front door. PRESET is release, debug, asan or tsan; see CMakePresets.json.
PRESET ?= release
WERROR ?= OFF
SEEDS ?= 1 200
FUZZ_SECONDS ?= 600
FUZZ_READERS ?=
WALK_SEEDS ?= 1 2 3
WALK_ACTIONS ?= 10000
JOBS ?= $(shell nproc)
BUILD := $(if $(filter release,$(PRESET)),build,build-$(PRESET))
# Also for the build of the profiled compilers, which runs inside this one.
export CMAKE_BUILD_PARALLEL_LEVEL := $(JOBS)

.PHONY: all profile demo test conformance differential fuzz walk bench format clean

all:
	@scripts/install-packages.sh
	@cmake --preset $(PRESET) -DTARNWICK_WERROR=$(WERROR) --log-level=WARNING >/dev/null
	@ln -sf $(BUILD)/compile_commands.json .
	cmake --build $(BUILD) --parallel $(JOBS)

# Takes the compilers' profile anew, and rebuilds what it optimizes.
profile:
	rm -f $(BUILD)/profile/trained.stamp
	@$(MAKE) --no-print-directory all

demo: all
	@scripts/demo.sh $(BUILD)

test: all
	ctest --test-dir $(BUILD) --parallel $(JOBS) --output-on-failure

conformance: all
	tests/conformance/run.py $(BUILD) --jobs $(JOBS)

differential: all
	tests/differential/run.py $(BUILD) $(SEEDS) --jobs $(JOBS)

fuzz:
	@$(MAKE) --no-print-directory all PRESET=asan
	tests/fuzz/run.py build-asan $(FUZZ_READERS) --seconds $(FUZZ_SECONDS) --jobs $(JOBS)

# Vorrel's scripted session and its random walks over a real project; with PRESET=tsan, under
# ThreadSanitizer, any of whose reports fails the run. Builds only what the IDE needs.
walk:
	@scripts/install-packages.sh
	@cmake --preset $(PRESET) -DTARNWICK_WERROR=$(WERROR) --log-level=WARNING >/dev/null
	cmake --build $(BUILD) --parallel $(JOBS) --target ide_walk_test
	env WALK_SEEDS="$(WALK_SEEDS)" WALK_ACTIONS=$(WALK_ACTIONS) $(BUILD)/walk-bin/ide_walk_test

bench: all
	bench/run.py $(BUILD)

format:
	scripts/format.sh

clean:
	rm -rf build build-* compile_commands.json
