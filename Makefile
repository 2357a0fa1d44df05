# Tilvane: `make run` builds and starts the game, `make test` builds and runs
# the tests headless. Both install missing Debian packages first. On a machine
# without make, `sh run.sh` and `sh test.sh` install it and then do the same.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
# CI sets WERROR=ON: a warning then fails the build.
WERROR ?= OFF

.PHONY: run test test-stress build configure deps-run deps-test clean translations

# The game alone: the test programs (and the packages only they need) are
# for `make test`.
run: deps-run
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DTILVANE_WERROR=$(WERROR) -DBUILD_TESTING=OFF
	cmake --build $(BUILD) -j $(JOBS) --target tilvane
	./$(BUILD)/tilvane

# Everything but the long stress programs (label "stress").
test: deps-test build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) -LE "stress|unsettled"

# The stress programs: random input, killed writers, hostile settings files.
test-stress: deps-test build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) -L stress -LE unsettled

configure:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DTILVANE_WERROR=$(WERROR) -DBUILD_TESTING=ON

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Gathers new sentences of the code into translations/tilvane_fa.ts.
translations: configure
	cmake --build $(BUILD) --target update_translations

deps-run:
	sh scripts/install-deps.sh run

deps-test:
	sh scripts/install-deps.sh test

clean:
	rm -rf $(BUILD)

# The source layout of .clang-format: `make format` applies it to every C++
# file in the repository, `make format-check` lists the files that differ
# and fails.
.PHONY: format format-check
format:
	sh scripts/install-deps.sh format
	git ls-files '*.cpp' '*.h' | xargs clang-format -i
format-check:
	sh scripts/install-deps.sh format
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

# Benchmarks: an optimised build, then one table of figures and ratios.
.PHONY: bench
bench:
	sh scripts/install-deps.sh bench
	sh bench/run.sh

# The whole test suite again, built with AddressSanitizer and
# UndefinedBehaviorSanitizer; any report fails the run. The leak check does
# not scan thread-local storage: this compiler's LeakSanitizer misreads the
# C library's dynamic TLS and crashes at exit ("Tracer caught signal 11").
# What GLib keeps there for Qt is then suppressed (tests/lsan.supp). The
# desktop tests, which need a window manager and a real X server, run in
# `make test` only. Strings are checked strictly, but not what strndup
# reads: the X keyboard library copies names that end at a length, not at
# a zero, and the strict check would read past them.
ASAN_BUILD ?= build-asan
.PHONY: test-sanitize
test-sanitize:
	sh scripts/install-deps.sh sanitize
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTILVANE_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen \
	  LSAN_OPTIONS=use_tls=0:suppressions=$(CURDIR)/tests/lsan.supp \
	  ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:strict_string_checks=1:intercept_strndup=0:detect_stack_use_after_return=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) -LE desktop

# Bounded libFuzzer runs (FUZZ_SECONDS a target) of the picture reader and
# the setting conversions; a crash, leak or sanitizer report fails the run.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
.PHONY: fuzz
fuzz:
	sh scripts/install-deps.sh fuzz
	FUZZ_BUILD=$(FUZZ_BUILD) FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) sh fuzz/run.sh

# Windows: the game cross-built with MinGW-w64 against a Qt built from
# Debian's sources into a cache folder outside the checkout (a cold build
# of it takes about 35 minutes on two idle cores; see scripts/build-windows-deps.sh),
# packed as a folder, a zip and an installer, and its tests run under Wine.
WINDOWS_BUILD ?= build-windows
WINDOWS_CACHE ?= $(or $(TILVANE_WINDOWS_CACHE),$(or $(XDG_CACHE_HOME),$(HOME)/.cache)/tilvane-windows)
# The tests' Wine prefix is the build's own.
WINE_RUN = $(CURDIR)/scripts/wine-run.sh;$(abspath $(WINDOWS_BUILD))/wine;$(WINDOWS_CACHE)
.PHONY: windows test-windows windows-configure
windows-configure:
	sh scripts/install-deps.sh windows
	TILVANE_WINDOWS_CACHE=$(WINDOWS_CACHE) sh scripts/build-windows-deps.sh
	cmake -S . -B $(WINDOWS_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTILVANE_WERROR=$(WERROR) -DBUILD_TESTING=ON \
	  -DCMAKE_TOOLCHAIN_FILE=$(WINDOWS_CACHE)/qt/lib/cmake/Qt6/qt.toolchain.cmake \
	  -DQT_CHAINLOAD_TOOLCHAIN_FILE=$(WINDOWS_CACHE)/mingw-w64-x86_64.cmake \
	  "-DCMAKE_CROSSCOMPILING_EMULATOR=$(WINE_RUN)"

# Tilvane.exe, then the folder to ship, its zip and the installer.
windows: windows-configure
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target tilvane
	sh scripts/deploy-windows.sh $(WINDOWS_BUILD) $(WINDOWS_CACHE)

# The test programs that need neither X11 nor POSIX, under Wine with Qt's
# offscreen platform, one Wine server kept for the whole run.
test-windows: windows-configure
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	sh $(subst ;, ,$(WINE_RUN)) --start
	cd $(WINDOWS_BUILD) && ctest --output-on-failure -j $(JOBS) -LE "stress|unsettled|desktop|not-on-windows"; \
	  status=$$?; sh $(subst ;, ,$(WINE_RUN)) --stop; exit $$status
