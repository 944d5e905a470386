# Two commands set up a fresh Debian machine: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps build run test deb test-asan test-tsan test-sanitizers test-cli-only fuzz-smoke bench \
	format clean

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

# The Debian package, from the build above: $(BUILD)/tarnwick_<version>_<arch>.deb.
deb: build
	@cd $(BUILD) && cpack -G DEB

# The engine's tests under AddressSanitizer (with UBSan) and ThreadSanitizer.
test-asan: deps
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=address -DTARNWICK_GUI=OFF >/dev/null
	@cmake --build build-asan -j $(JOBS) --target engine_tests platform_core_tests
	@ctest --test-dir build-asan -L engine --output-on-failure -j $(JOBS)

test-tsan: deps
	@cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_SANITIZE=thread -DTARNWICK_GUI=OFF >/dev/null
	@cmake --build build-tsan -j $(JOBS) --target engine_tests platform_core_tests
	@ctest --test-dir build-tsan -L engine --output-on-failure -j $(JOBS)

test-sanitizers: test-asan test-tsan

# The engine and tarnwick-cli as a server or NAS installs them: configured with Qt made
# unfindable (a find_package(Qt6 REQUIRED) fails the configuration), their tests run, and
# the program must load no Qt library.
test-cli-only: deps
	@cmake -S . -B build-cli -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_CLI_ONLY=ON \
		-DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON >/dev/null
	@cmake --build build-cli -j $(JOBS)
	@scripts/run-tests.sh build-cli
	@if ldd build-cli/src/cli/tarnwick-cli | grep -i 'libQt'; then \
		echo "tarnwick-cli links Qt in the CLI-only build"; exit 1; fi

bench: build
	@scripts/install-deps.sh --bench
	@python3 bench/run_bench.py --cli $(BUILD)/src/cli/tarnwick-cli
	@cmake --build $(BUILD) -j $(JOBS) --target picture_set
	@python3 bench/pictures/score_pictures.py --cli $(BUILD)/src/cli/tarnwick-cli \
		--set-tool $(BUILD)/src/app/pictures/pictures_bench/picture_set

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz build-cli

# Every libFuzzer target (tests/fuzz) for FUZZ_SECONDS on a scratch copy of its seeds in
# tests/fuzz/corpus/<name>/; a crash, a failed check or a time-out fails the target and
# leaves the input in build-fuzz/artifacts/.
FUZZ_SECONDS ?= 30
fuzz-smoke: deps
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DTARNWICK_FUZZ=ON -DTARNWICK_TESTS=OFF -DTARNWICK_GUI=OFF >/dev/null
	@cmake --build build-fuzz --target fuzzers -j $(JOBS)
	@mkdir -p build-fuzz/artifacts
	@set -e; for fuzzer in build-fuzz/tests/fuzz/fuzz_*; do \
		[ -f "$$fuzzer" ] && [ -x "$$fuzzer" ] || continue; \
		name=$${fuzzer##*/fuzz_}; work=build-fuzz/corpus/$$name; seeds=tests/fuzz/corpus/$$name; \
		mkdir -p "$$work"; [ -d "$$seeds" ] || seeds=; \
		echo "fuzz $$name: $(FUZZ_SECONDS) s"; \
		if ! "$$fuzzer" -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
			-artifact_prefix=build-fuzz/artifacts/$$name- "$$work" $$seeds \
			>build-fuzz/$$name.log 2>&1; then \
			tail -40 build-fuzz/$$name.log; echo "fuzz $$name: FAILED"; exit 1; \
		fi; \
		grep -h '^Done' build-fuzz/$$name.log; \
	done
