# make run   - install what is missing, build, start the program
# make test  - install what is missing, build, run every test
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all setup interface native build test test-native test-interface run sanitize clean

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

test: test-native test-interface

run: build
	@$(BUILD_DIR)/ostravane

# ASan and UBSan over the native tests, in a build folder of their own.
sanitize: interface
	@cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DOV_SANITIZE=ON >/dev/null
	@cmake --build build-sanitize -j $(JOBS) --target ov_tests
	@cd build-sanitize && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR) build-sanitize interface/dist
