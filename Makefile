# make run   installs what is needed, builds the release, puts the default Conf.ini
#            in the install root when it has none and starts tessaly
# make test  installs what is needed, builds the sanitizer build and runs every test
# make tsan  builds the threaded tests under ThreadSanitizer and runs them: tabulon's
#            workers, tessaly's recorder session, step engine, main window, download
#            flows, live supervision, backup, the backup's end-to-end runs and the
#            start-up's (CI runs it); make tsan-build only builds them
# make bench builds the release with the benchmarks and runs them

JOBS ?= $(shell nproc)
# Test programs spend much of their time waiting on their peers (serial lines,
# sockets, child processes, X servers): twice as many run as there are cores,
# and at least eight, so that on a small machine the waiting ones do not leave
# its cores idle.
TEST_JOBS ?= $(shell n=$$(( $(JOBS) * 2 )); echo $$(( n > 8 ? n : 8 )))
RELEASE_DIR := build/release
TEST_DIR := build/asan
BENCH_DIR := build/bench
GENERATOR := -G Ninja

TSAN_DIR := build/tsan
# The sanitizer build of the tests is compiled with clang, in about a third of
# GCC's time (its precompiled headers load lazily, and its code generation is
# quicker). The ThreadSanitizer build stays with GCC: clang 14's checker stops
# at the first QProcess child (Qt starts them with a vfork-like clone).
CLANG := -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++

# tessaly's windows need a display: without one "make run" stops at once, with
# one line, before building anything (a "-backup" run needs none; see README).
ifneq ($(filter run,$(MAKECMDGOALS)),)
ifeq ($(strip $(DISPLAY)$(WAYLAND_DISPLAY)$(QT_QPA_PLATFORM)),)
$(error tessaly opens windows and needs a display (DISPLAY or WAYLAND_DISPLAY is not set); nothing was built)
endif
endif

.PHONY: deps run build test tsan tsan-build bench clean

deps:
	@bash scripts/install-deps

build: deps
	cmake -S . -B $(RELEASE_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DTESSALY_BUILD_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

# The install step: the install root gets the default Conf.ini when it has
# none (scripts/install-root), as an installer would do it.
run: build
	@bash scripts/install-root
	@./$(RELEASE_DIR)/bin/tessaly

test: deps
	cmake -S . -B $(TEST_DIR) $(GENERATOR) $(CLANG) -DCMAKE_BUILD_TYPE=Asan -DTESSALY_BUILD_TESTS=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && QT_QPA_PLATFORM=offscreen ctest --no-tests=error --output-on-failure -j $(TEST_JOBS) --timeout 600

# The threaded tests under ThreadSanitizer: only their targets (and what they
# link) are built. scripts/tsan-tests runs each test case in a process of its
# own (it says why); a report fails the run, and the end-to-end tests start the
# instrumented tessaly, whose reports fail them too. tests/tsan.supp says which
# uninstrumented system libraries are left out, and why.
TSAN_TESTS := test_tabulon_workers test_recorder_access test_main_window_logic test_main_window \
  test_live test_live_windows test_backup_run test_backup_e2e test_startup_e2e
tsan: tsan-build
	bash scripts/tsan-tests $(TSAN_DIR)/bin $(TSAN_TESTS)

tsan-build: deps
	cmake -S . -B $(TSAN_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Tsan -DTESSALY_BUILD_TESTS=ON
	cmake --build $(TSAN_DIR) -j $(JOBS) --target $(TSAN_TESTS) tessaly

bench: deps
	cmake -S . -B $(BENCH_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DTESSALY_BUILD_TESTS=OFF -DTESSALY_BUILD_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS)
	@bash scripts/bench-table $(BENCH_DIR)/bin

clean:
	rm -rf build
