# make run   - install what is missing, build, start the program
# make test  - install what is missing, build, run every test
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all setup interface native build test lint test-native test-interface test-browser run sanitize fuzz bench clean

all: build

setup:
	@scripts/setup.sh

interface: setup
	@cd interface && flock .build.lock npm run --silent build >/dev/null

native: interface
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

build: native

test-native: native
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

test-interface: setup
	@cd interface && npx vitest run

# The built interface in headless Chromium, in plain-browser mode, the 2D and 3D views and the
# component list on test pages, the library pages against an in-memory host and the ODB++
# import through its worker.
test-browser: interface
	@cd interface && npm run --silent test:browser && npm run --silent test:view2d-browser && npm run --silent test:view3d-browser && npm run --silent test:component-list-browser && npm run --silent test:library-browser && npm run --silent test:odb-browser

# ESLint over the interface's TypeScript (interface/lint holds its own install).
lint: setup
	@cd interface && npm run --silent lint

test: lint test-native test-interface test-browser

run: build
	@$(BUILD_DIR)/ostravane

# ASan and UBSan over every test ctest runs (the desktop tests' programs included), in a
# build folder of their own. UBSan runs without its vptr check: the web view's script
# engine (built without the type information that check reads) releases its shared_ptr
# control blocks through the instrumented copy of that code in our binaries, and every
# such release reads as an invalid vptr. Such a report carries no type name, so no
# suppression can match it; the check would stop every test that loads the engine. The
# other checks still stop the run at their first report in our own code.
sanitize: interface
	@cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DOV_SANITIZE=ON >/dev/null
	@cmake --build build-sanitize -j $(JOBS)
	@cd build-sanitize && ctest --output-on-failure -j $(JOBS)

# libFuzzer over each native reader of outside input (clang), then the interface's own
# fuzzer over each of its readers, FUZZ_SECONDS each. New inputs libFuzzer finds go to
# build-fuzz/corpus, faults to build-fuzz/; fuzz/corpus holds the committed seeds. One input
# that takes more than FUZZ_INPUT_SECONDS is a fault too (a reader that grows faster than
# its input): libFuzzer stops there and keeps it as build-fuzz/timeout-*.
FUZZ_SECONDS ?= 30
FUZZ_INPUT_SECONDS ?= 5
fuzz:
	@scripts/setup.sh --fuzz
	@cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DOV_FUZZ=ON -DOV_BUILD_DESKTOP=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzzers
	@for program in build-fuzz/fuzz/*_fuzz; do \
	  name=$$(basename $$program _fuzz); mkdir -p build-fuzz/corpus/$$name; \
	  dict=; if [ -f fuzz/$$name.dict ]; then dict=-dict=fuzz/$$name.dict; fi; \
	  $$program -max_total_time=$(FUZZ_SECONDS) -timeout=$(FUZZ_INPUT_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=build-fuzz/ $$dict \
	    build-fuzz/corpus/$$name fuzz/corpus/$$name || exit 1; \
	done
	@cd interface && node fuzz/fuzz.mjs --all --seconds $(FUZZ_SECONDS)

# Speed benchmarks of bench/ (Google Benchmark), in the normal build folder, then the
# part-library page's workbook import of 10k rows and its export and import of 100k parts in
# headless chromium (their page halves, plus the native halves from ov_bench).
bench: interface
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target ov_bench
	@$(BUILD_DIR)/ov_bench
	@cd interface && npm run --silent bench:workbook
	@cd interface && npm run --silent bench:binary-read
	@cd interface && npm run --silent bench:exports
	@cd interface && npm run --silent bench:feature-exports
	@cd interface && npm run --silent bench:workbook-100k

clean:
	rm -rf $(BUILD_DIR) build-sanitize interface/dist build-fuzz
