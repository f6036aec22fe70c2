# VELKAR: the two set-up commands are `make run` and `make test`.
# Each installs the missing system packages first, then configures and builds.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_COMMON = -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
BUILD_DIR ?= build
TEST_DIR ?= build-test
BENCH_DIR ?= build-bench

# The compiler cache keys on paths relative to the checkout, so that a fresh
# clone in another folder (as CI makes) reuses what an earlier build compiled.
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= true

.PHONY: all deps build run test bench format clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_COMMON)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target velkar

run: build
	./$(BUILD_DIR)/velkar

# Tests run in a build with AddressSanitizer and UndefinedBehaviorSanitizer,
# warnings as errors.
test: deps
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DVELKAR_SANITIZE=ON \
	      -DVELKAR_WERROR=ON -DVELKAR_TESTS=ON $(CMAKE_COMMON)
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: deps
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DVELKAR_BENCH=ON $(CMAKE_COMMON)
	cmake --build $(BENCH_DIR) -j $(JOBS)
	@set -e; for b in $(BENCH_DIR)/bench/bench_*; do \
	    [ -f "$$b" ] && [ -x "$$b" ] || continue; echo "== $$b"; "$$b"; done

format:
	find src tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(TEST_DIR) $(BENCH_DIR)
