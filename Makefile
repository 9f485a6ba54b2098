# The two commands of the project: `make run` and `make test`.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: all deps configure build suite run test bench clean

all: build

deps:
	@scripts/install-deps

# Configured once; afterwards the build itself notices a changed CMakeLists.
configure: deps
	@[ -f $(BUILD_DIR)/CMakeCache.txt ] || \
	  cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVANTOR_BENCH=OFF >/dev/null

# The compiler's output goes to a log, shown whole when the build fails.
build: configure
	@echo "building in $(BUILD_DIR) (compiler output: $(BUILD_DIR)/build.log)"
	@cmake --build $(BUILD_DIR) -j $(JOBS) -- --no-print-directory > $(BUILD_DIR)/build.log 2>&1 || \
	  { cat $(BUILD_DIR)/build.log; echo "build failed (log: $(BUILD_DIR)/build.log)"; exit 1; }

suite: build
	@scripts/make-suite $(BUILD_DIR) >/dev/null

# make run ARGS="--run-mode 7 ..." passes arguments to the shell.
run: suite
	@scripts/run $(BUILD_DIR) RTNI01 $(ARGS)

test: build
	@scripts/test $(BUILD_DIR)

bench: deps
	@cmake -S . -B $(BUILD_DIR)-bench -DCMAKE_BUILD_TYPE=Release -DVANTOR_BENCH=ON -DVANTOR_TESTS=OFF >/dev/null
	@cmake --build $(BUILD_DIR)-bench -j $(JOBS)
	@scripts/bench $(BUILD_DIR)-bench

clean:
	rm -rf $(BUILD_DIR) $(BUILD_DIR)-bench
