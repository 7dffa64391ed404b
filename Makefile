# The two commands of the README. Both install what is missing, then build.
BUILD ?= build
JOBS  ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOSTRA_WERROR=ON

# What `make run` starts; the tests and benchmarks are built by `make test` and `make bench`.
PROGRAMS = Vostra Tabulo vostra-demo

.PHONY: run test build build-programs configure deps-run deps-test bench screenshot format clean

run: deps-run build-programs
	@$(BUILD)/bin/vostra-demo
	@$(BUILD)/bin/Vostra

test: deps-test build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS) --timeout 600

bench: deps-test build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && QT_QPA_PLATFORM=offscreen "$$b"; done; true

screenshot: deps-test build
	@scripts/screenshot.sh $(BUILD)
	@scripts/screenshot.sh $(BUILD) tabulo
	@scripts/screenshot.sh $(BUILD) assistant

deps-run:
	@scripts/install-deps.sh run

deps-test:
	@scripts/install-deps.sh test

configure:
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

build-programs: configure
	@cmake --build $(BUILD) -j$(JOBS) --target $(PROGRAMS)

# Formats every C++ file as .clang-format says (`make test` checks it).
format:
	@find Source Tabulo tests bench tools -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
