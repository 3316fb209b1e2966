# One word for the common tasks; CMake presets hold the configurations.
PRESET ?= default
BUILD_DIR := $(if $(filter default,$(PRESET)),build,build-$(PRESET))

.PHONY: all setup configure build test run bench asan-test fuzz clean

all: build

setup:
	@scripts/setup

configure: setup
	@test -f $(BUILD_DIR)/build.ninja || cmake --preset $(PRESET)

build: configure
	@cmake --build --preset $(PRESET)

test: build
	@ctest --preset $(PRESET)

run: build
	$(BUILD_DIR)/bin/seriesgen

bench: build
	$(BUILD_DIR)/bin/series_output_bench
	$(BUILD_DIR)/bin/text_store_bench
	$(BUILD_DIR)/bin/window_output_bench
	@echo "window_output_bench d, under ulimit -v 6291456:"
	@ulimit -v 6291456 && $(BUILD_DIR)/bin/window_output_bench d

asan-test:
	@$(MAKE) --no-print-directory test PRESET=asan

# FUZZ_SECONDS bounds each target's run.
FUZZ_SECONDS ?= 60
fuzz: setup
	@test -f build-fuzz/build.ninja || cmake --preset fuzz
	@cmake --build --preset fuzz
	@scripts/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build build-*
