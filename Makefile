# Two commands set up a fresh Debian machine: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps build run test test-asan test-tsan test-sanitizers fuzz-smoke bench format clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run.sh $(BUILD)

test: build
	@scripts/run-tests.sh $(BUILD)

# The engine's tests under AddressSanitizer (with UBSan) and ThreadSanitizer.
test-asan: deps
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=address -DTARNWICK_GUI=OFF >/dev/null
	@cmake --build build-asan -j $(JOBS) --target engine_tests
	@ctest --test-dir build-asan -L engine --output-on-failure -j $(JOBS)

test-tsan: deps
	@cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_SANITIZE=thread -DTARNWICK_GUI=OFF >/dev/null
	@cmake --build build-tsan -j $(JOBS) --target engine_tests
	@ctest --test-dir build-tsan -L engine --output-on-failure -j $(JOBS)

test-sanitizers: test-asan test-tsan

bench: build
	@scripts/install-deps.sh --bench
	@python3 bench/run_bench.py --cli $(BUILD)/src/cli/tarnwick-cli

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz
