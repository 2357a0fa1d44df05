# Tilvane: `make run` builds and starts the game, `make test` builds and runs
# the tests headless. Both install missing Debian packages first.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: run test build deps-run deps-test clean

run: deps-run build
	./$(BUILD)/tilvane

test: deps-test build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

build:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

deps-run:
	sh scripts/install-deps.sh run

deps-test:
	sh scripts/install-deps.sh test

clean:
	rm -rf $(BUILD)

# Benchmarks: an optimised build, then one table of figures and ratios.
.PHONY: bench
bench:
	sh scripts/install-deps.sh bench
	sh bench/run.sh
