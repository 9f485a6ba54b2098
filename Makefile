# The two commands of the project: `make run` and `make test`.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: all deps configure build suite run test bench clean

all: build

deps:
	@scripts/install-deps

# Ninja when present: its check of an unchanged tree takes a fraction of a
# second where make's recursion over the Qt code generators takes seconds.
GENERATOR := $(if $(shell command -v ninja),-G Ninja,)

# Configured once; afterwards the build itself notices a changed CMakeLists.
configure: deps
	@[ -f $(BUILD_DIR)/CMakeCache.txt ] || \
	  cmake -S . -B $(BUILD_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVANTOR_BENCH=OFF >/dev/null

# The compiler's output goes to a log, shown whole when the build fails.
build: configure
	@[ -x $(BUILD_DIR)/bin/vantor ] || echo "building in $(BUILD_DIR) (compiler output: $(BUILD_DIR)/build.log)"
	@cmake --build $(BUILD_DIR) -j $(JOBS) > $(BUILD_DIR)/build.log 2>&1 || \
	  { cat $(BUILD_DIR)/build.log; echo "build failed (log: $(BUILD_DIR)/build.log)"; exit 1; }

suite: build
	@scripts/make-suite $(BUILD_DIR) >/dev/null

# make run ARGS="--run-mode 7 ..." passes arguments to the shell.
run: suite
	@scripts/run $(BUILD_DIR) RTNI01 $(ARGS)

test: build
	@scripts/test $(BUILD_DIR)

bench: deps
	@[ -f $(BUILD_DIR)-bench/CMakeCache.txt ] || \
	  cmake -S . -B $(BUILD_DIR)-bench $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DVANTOR_BENCH=ON -DVANTOR_TESTS=OFF >/dev/null
	@echo "building in $(BUILD_DIR)-bench (compiler output: $(BUILD_DIR)-bench/build.log)"
	@cmake --build $(BUILD_DIR)-bench -j $(JOBS) > $(BUILD_DIR)-bench/build.log 2>&1 || \
	  { cat $(BUILD_DIR)-bench/build.log; echo "build failed (log: $(BUILD_DIR)-bench/build.log)"; exit 1; }
	@scripts/bench $(BUILD_DIR)-bench

clean:
	rm -rf $(BUILD_DIR) $(BUILD_DIR)-bench
