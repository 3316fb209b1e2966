# One word for the common tasks; CMake presets hold the configurations.
PRESET ?= default
BUILD_DIR := $(if $(filter default,$(PRESET)),build,build-$(PRESET))

.PHONY: all setup configure build test run bench asan-test clean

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

asan-test:
	@$(MAKE) --no-print-directory test PRESET=asan

clean:
	rm -rf build build-*
