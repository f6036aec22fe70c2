# VELKAR: the two set-up commands are `make run` and `make test`.
# Each installs the missing system packages first, then configures and builds.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_COMMON = -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
BUILD_DIR ?= build
TEST_DIR ?= build-test
PORTABLE_TEST_DIR ?= build-test-portable
BENCH_DIR ?= build-bench
PREFIX ?= /usr/local

# The compiler cache keys on paths relative to the checkout, so that a fresh
# clone in another folder (as CI makes) reuses what an earlier build compiled.
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= true

.PHONY: all deps build run install package test test-portable bench format clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_COMMON)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target velkar

run: build
	./$(BUILD_DIR)/velkar

# Installs into PREFIX (/usr/local unless given); DESTDIR stages the install
# in another root, as packagers do.
install: build
	cmake -S . -B $(BUILD_DIR) -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --install $(BUILD_DIR)

# A Debian package of the same files, installed under /usr, in BUILD_DIR.
# CPack packs what `build` made, without building the tests as the package
# target would.
package: build
	cd $(BUILD_DIR) && cpack -G DEB

# The tests of the layers below the file layer and of the file layer itself,
# one executable each, for the build with the portable file layer.
PORTABLE_TESTS = $(subst /,_,$(patsubst tests/%.cpp,%,$(wildcard tests/util/tst_*.cpp \
                                                                   tests/sorting/tst_*.cpp)))

# Tests run in a build with AddressSanitizer and UndefinedBehaviorSanitizer,
# warnings as errors. A second build proves the portable file layer (the one
# every system but Linux gets) on every run: only the util and sorting
# tests, the move and copy fault and kill tests among them.
test: deps
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DVELKAR_SANITIZE=ON \
	      -DVELKAR_WERROR=ON -DVELKAR_TESTS=ON $(CMAKE_COMMON)
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600
	$(MAKE) test-portable

test-portable: deps
	cmake -S . -B $(PORTABLE_TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DVELKAR_SANITIZE=ON \
	      -DVELKAR_WERROR=ON -DVELKAR_TESTS=ON -DVELKAR_PORTABLE_FILE_OPS=ON $(CMAKE_COMMON)
	cmake --build $(PORTABLE_TEST_DIR) -j $(JOBS) --target $(PORTABLE_TESTS)
	cd $(PORTABLE_TEST_DIR) && ctest -L '^(util|sorting)$$' --output-on-failure -j $(JOBS) \
	      --timeout 600

bench: deps
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DVELKAR_BENCH=ON $(CMAKE_COMMON)
	cmake --build $(BENCH_DIR) -j $(JOBS)
	@set -e; for b in $(BENCH_DIR)/bench/bench_*; do \
	    [ -f "$$b" ] && [ -x "$$b" ] || continue; echo "== $$b"; "$$b"; done

format:
	find src tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(TEST_DIR) $(PORTABLE_TEST_DIR) $(BENCH_DIR)
