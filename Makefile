# One word for the common tasks; CMake presets hold the configurations.
PRESET ?= default
BUILD_DIR := $(if $(filter default,$(PRESET)),build,build-$(PRESET))

# What configuration reads: a build tree older than any of these is configured again.
CONFIGURE_INPUTS := CMakePresets.json $(wildcard cmake/*.cmake) \
  $(shell find . -name CMakeLists.txt -not -path './build*' -not -path './.git/*')

# The groups of scripts/debian-packages.txt each target needs; its prerequisites inherit them.
SETUP_GROUPS = build
run: SETUP_GROUPS = build run
bench: SETUP_GROUPS = build run
test: SETUP_GROUPS = build run test
package: SETUP_GROUPS = build package
fuzz: SETUP_GROUPS = build fuzz
screenshot: SETUP_GROUPS = build run test

.PHONY: all setup configure build test run bench asan-test package fuzz screenshot clean

all: build

setup:
	@scripts/setup $(SETUP_GROUPS)

# The stamp is touched after each configuration, which leaves build.ninja as it is when nothing
# changed.
$(BUILD_DIR)/.configured: $(CONFIGURE_INPUTS) | setup
	@cmake --preset $(PRESET)
	@touch $@

configure: setup $(BUILD_DIR)/.configured

build: configure
	@cmake --build --preset $(PRESET)

test: build
	@ctest --preset $(PRESET)

run: build
	$(BUILD_DIR)/bin/seriesgen

bench: build
	$(BUILD_DIR)/bin/series_output_bench
	$(BUILD_DIR)/bin/cli_bench $(BUILD_DIR)/bin/seriesgen-cli
	$(BUILD_DIR)/bin/text_store_bench
	$(BUILD_DIR)/bin/window_output_bench
	$(BUILD_DIR)/bin/long_line_bench
	$(BUILD_DIR)/bin/run_line_bench
	@echo "window_output_bench d, under ulimit -v 6291456:"
	@ulimit -v 6291456 && $(BUILD_DIR)/bin/window_output_bench d

asan-test:
	@$(MAKE) --no-print-directory test PRESET=asan

# The Debian package, into $(BUILD_DIR)/packages.
package: build
	@cd $(BUILD_DIR) && cpack -G DEB -B packages

# The screenshot the README and the AppStream metadata show, made again from the program.
screenshot: build
	@scripts/screenshot ui/resources/screenshots/main-window.png $(BUILD_DIR)/bin/seriesgen \
	  $(BUILD_DIR)/bin/screen_grab

# FUZZ_SECONDS bounds each target's run.
FUZZ_SECONDS ?= 60
fuzz: setup build-fuzz/.configured
	@cmake --build --preset fuzz
	@scripts/fuzz $(FUZZ_SECONDS)

ifneq ($(BUILD_DIR),build-fuzz)
build-fuzz/.configured: $(CONFIGURE_INPUTS) | setup
	@cmake --preset fuzz
	@touch $@
endif

clean:
	rm -rf build build-*
