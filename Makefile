# Thin driver over CMake. `make` builds into build/; `make check` builds and
# runs every test, then the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer in build-sanitize/. `make check` also turns
# warnings into errors (GLIMRA_WERROR), in build/ from then on; a plain
# `make` on a fresh tree only shows them, so a newer compiler's new warnings
# never stop a user's build.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
PREFIX ?= /usr/local

MAKEFLAGS += --no-print-directory

.PHONY: all build check check-plain check-sanitize check-release demo install uninstall package clean fuzz bench \
        windows windows-test package-windows

all: build

WERROR ?= OFF
check check-plain check-sanitize check-release: WERROR = ON

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX) \
	  -DGLIMRA_WERROR=$(WERROR)

build: $(BUILD)/CMakeCache.txt
	@[ $(WERROR) = OFF ] || grep -q '^GLIMRA_WERROR:BOOL=ON$$' $(BUILD)/CMakeCache.txt || \
	  cmake -S . -B $(BUILD) -DGLIMRA_WERROR=ON > /dev/null
	cmake --build $(BUILD) -j $(JOBS)

check: check-plain check-sanitize

# ctest shows no passing or skipped test's output: each skipped test is listed
# after the run with its reason, then counted.
CTEST = ctest --output-on-failure --no-tests=error -j $(JOBS) --test-dir
SKIPPED = awk -f cmake/skipped_tests.awk
check-plain: build windows-test
	@$(CTEST) $(BUILD); status=$$?; $(SKIPPED) $(BUILD)/Testing/Temporary/LastTest.log; exit $$status

# The sanitizer build uses the default compiler (g++ on Debian).
$(SANITIZE_BUILD)/CMakeCache.txt:
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DGLIMRA_SANITIZE=ON -DGLIMRA_WERROR=ON

check-sanitize: $(SANITIZE_BUILD)/CMakeCache.txt
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  $(CTEST) $(SANITIZE_BUILD); status=$$?; $(SKIPPED) $(SANITIZE_BUILD)/Testing/Temporary/LastTest.log; exit $$status

# The build a packager makes (Release, -O3) with COMPILER (g++ or clang++), in
# build-release-COMPILER/, and every test on it: CI runs it with both.
COMPILER ?= g++
RELEASE_BUILD = build-release-$(COMPILER)
check-release:
	cmake -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=$(COMPILER) \
	  -DGLIMRA_WERROR=ON > /dev/null
	cmake --build $(RELEASE_BUILD) -j $(JOBS)
	@$(CTEST) $(RELEASE_BUILD); status=$$?; $(SKIPPED) $(RELEASE_BUILD)/Testing/Temporary/LastTest.log; exit $$status

# A fresh sample BBS in build/demo with C: mapped to it, and the real run on it
# with its real pauses; it ends with Glimra's last screen and, below it, the
# exit code and where to look next.
DEMO := $(abspath $(BUILD))/demo
BIN := $(abspath $(BUILD))
demo: $(BUILD)/CMakeCache.txt
	@cmake --build $(BUILD) -j $(JOBS) --target glimra glimra-bbs
	@rm -rf $(DEMO) && mkdir -p $(DEMO)
	@cd $(DEMO) && GLIMRA_DRIVE_C=$(DEMO) GLIMRA_SYSOP="Demo Sysop" $(BIN)/glimra-bbs init $(DEMO)
	@echo
	@cd $(DEMO)/GLIMRA && GLIMRA_DRIVE_C=$(DEMO) GLIMRA_SYSOP="Demo Sysop" GLIMRA_BBS="Glimra Demo BBS" \
	  $(BIN)/glimra; code=$$?; echo; echo "glimra exit code: $$code"; \
	  echo "Reports: $$(cd $(DEMO) && ls GLIMRA/*.[0-9][0-9] TRIBBS/DISPLAY/* | sed 's|^|$(BUILD)/demo/|' | paste -sd' ')"; \
	  echo "The messages it posted: GLIMRA_DRIVE_C=$(DEMO) $(BIN)/glimra-bbs messages $(DEMO)/TRIBBS 1"

# Only the programs are built, and they are installed stripped; DESTDIR is
# honoured. $(BUILD)/install_manifest.txt then lists every file installed
# (and install_destdir.txt the DESTDIR), and `make uninstall` removes exactly
# those.
install: $(BUILD)/CMakeCache.txt
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) > /dev/null
	cmake --build $(BUILD) -j $(JOBS) --target glimra glimra-bbs
	cmake --install $(BUILD) --strip
	printf '%s' "$(DESTDIR)" > $(BUILD)/install_destdir.txt

# DESTDIR goes by the environment: an empty argument would make cmake warn.
uninstall:
	DESTDIR="$$(cat $(BUILD)/install_destdir.txt 2>/dev/null)" cmake -P cmake/uninstall.cmake $(BUILD)/install_manifest.txt

# The Debian package, built the Debian way (debian/, dpkg-buildpackage) from a
# copy of the sources in build-package/glimra-1.0, so the tree itself stays
# clean; the package lands in build-package/: glimra_1.0_<arch>.deb.
PACKAGE_BUILD ?= build-package
PACKAGE_SOURCES := CMakeLists.txt Makefile LICENSE README.md ARCHITECTURE.md cmake debian docs packaging src tools
package:
	rm -rf $(PACKAGE_BUILD) && mkdir -p $(PACKAGE_BUILD)/glimra-1.0
	tar -cf - $(PACKAGE_SOURCES) | tar -C $(PACKAGE_BUILD)/glimra-1.0 -xf -
	cd $(PACKAGE_BUILD)/glimra-1.0 && dpkg-buildpackage -us -uc -b -j$(JOBS)
	@echo "Package: $$(ls $(abspath $(PACKAGE_BUILD))/glimra_*.deb)"

# libFuzzer targets with ASan and UBSan in build-fuzz/, each run for
# FUZZ_SECONDS; any crash, leak, timeout or out-of-memory fails. New inputs go
# to build-fuzz/corpus/; fuzz/corpus/ holds the seeds (see fuzz/README.md).
# The crash inputs' place is absolute: a target may change its directory.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := settings message_body run dos_paths
fuzz:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
	  -DGLIMRA_SANITIZE=ON -DGLIMRA_TESTS=OFF -DGLIMRA_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	@set -e; for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t $(FUZZ_BUILD)/crashes/$$t; \
	  max_len=4096; [ $$t = message_body ] && max_len=65536; \
	  echo "== fuzz_$$t for $(FUZZ_SECONDS) s"; \
	  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	    $(FUZZ_BUILD)/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -max_len=$$max_len \
	    -timeout=60 -rss_limit_mb=2048 -print_final_stats=1 \
	    -artifact_prefix=$(abspath $(FUZZ_BUILD))/crashes/$$t/ \
	    $(FUZZ_BUILD)/corpus/$$t fuzz/corpus/$$t; \
	done

# The run measured against the I/O floor (see bench/README.md), built as a
# packager builds it (Release). Sample BBSs are kept in
# $(BENCH_BUILD)/bbs-cache between runs.
BENCH_BUILD ?= build-bench
bench:
	cmake -S bench -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release > /dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target glimra glimra-bbs glimra-bench bench-baseline bench-floor bench-run-floor bench-alloc-count > /dev/null
	$(BENCH_BUILD)/bin/glimra-bench $(abspath $(BENCH_BUILD))/bin $(abspath $(BENCH_BUILD))/bbs-cache $(abspath $(BENCH_BUILD))/work

# The Windows programs (64-bit), cross-built with mingw-w64: glimra.exe and
# glimra-bbs.exe in build-windows/. windows-test builds them again with the
# test clock (GLIMRA_TEST_DATE) into build-windows-test/, with the Windows
# seam's own tests; `make check` runs those and the runs of glimra.exe under
# wine, and shows them skipped where mingw-w64 or wine is missing.
WINDOWS_BUILD ?= build-windows
WINDOWS_TEST_BUILD ?= build-windows-test
MINGW_CXX := $(shell command -v x86_64-w64-mingw32-g++-posix 2>/dev/null)
GTEST_SOURCE ?= /usr/src/googletest
windows:
	@[ -n "$(MINGW_CXX)" ] || { echo "make windows needs mingw-w64 (Debian: apt-get install g++-mingw-w64-x86-64)"; exit 1; }
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
	  -DGLIMRA_TESTS=OFF -DGLIMRA_WERROR=$(WERROR) > /dev/null
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target glimra glimra-bbs
	@echo "Windows programs: $(WINDOWS_BUILD)/glimra.exe $(WINDOWS_BUILD)/glimra-bbs.exe"

windows-test:
	@if [ -z "$(MINGW_CXX)" ] || [ ! -d $(GTEST_SOURCE) ]; then \
	  echo "Windows build skipped: mingw-w64 (g++-mingw-w64-x86-64) or $(GTEST_SOURCE) is missing"; \
	else \
	  cmake -S . -B $(WINDOWS_TEST_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
	    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMRA_TESTS=ON -DGLIMRA_TEST_CLOCK=ON -DGLIMRA_WERROR=ON \
	    -DGLIMRA_GTEST_SOURCE=$(GTEST_SOURCE) > /dev/null && \
	  cmake --build $(WINDOWS_TEST_BUILD) -j $(JOBS); \
	fi

# glimra-1.0-win64.zip in build-windows/: both programs, LICENSE, GLIMRA.DOC,
# README.txt and glimra-monthly.bat, the text files with CRLF line ends.
WINDOWS_ZIP := glimra-$(shell grep -o -m1 'glimra VERSION [0-9.]*' CMakeLists.txt | cut -d' ' -f3)-win64
package-windows: windows
	rm -rf $(WINDOWS_BUILD)/$(WINDOWS_ZIP) $(WINDOWS_BUILD)/$(WINDOWS_ZIP).zip
	mkdir -p $(WINDOWS_BUILD)/$(WINDOWS_ZIP)
	x86_64-w64-mingw32-strip -o $(WINDOWS_BUILD)/$(WINDOWS_ZIP)/glimra.exe $(WINDOWS_BUILD)/glimra.exe
	x86_64-w64-mingw32-strip -o $(WINDOWS_BUILD)/$(WINDOWS_ZIP)/glimra-bbs.exe $(WINDOWS_BUILD)/glimra-bbs.exe
	for f in LICENSE docs/GLIMRA.DOC packaging/windows/README.txt packaging/windows/glimra-monthly.bat; do \
	  sed 's/\r$$//; s/$$/\r/' $$f > $(WINDOWS_BUILD)/$(WINDOWS_ZIP)/$$(basename $$f); done
	cd $(WINDOWS_BUILD) && zip -q -X -r $(WINDOWS_ZIP).zip $(WINDOWS_ZIP)
	@echo "Package: $(abspath $(WINDOWS_BUILD))/$(WINDOWS_ZIP).zip"

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(PACKAGE_BUILD) build-release-* $(WINDOWS_BUILD) $(WINDOWS_TEST_BUILD)
