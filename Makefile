# A thin wrapper over the CMake presets in CMakePresets.json. Each target first installs the
# Debian packages it needs (scripts/install-deps, quiet when all is there).
#   make run      builds the programs (build-release/) and starts the intro in a window
#   make install  installs them (PREFIX, DESTDIR)
#   make deb      the Debian package (build-release/deb/)
#   make web      the web page (build-web/)
#   make test     passes every test: a build with the tests (build/), the web page, the package
#                 installed, the fuzzers, then an ASan+UBSan build (build-asan/)
#   make bench    the benchmarks (build/)
JOBS ?= 2
PREFIX ?= /usr/local
DESTDIR ?=
# Warnings are errors in every build make test makes (the presets dev and asan turn it on; the
# page and the package are told here), and only there.
WERROR ?= OFF

.PHONY: all deps release run install deb test-package web build test bench format clean

all: release

deps:
	@scripts/install-deps test

release:
	@scripts/install-deps run
	@cmake --preset release -DZORVEX_WARNINGS_AS_ERRORS=$(WERROR) >/dev/null
	@cmake --build --preset release -j$(JOBS)

run: release
	build-release/zorvex

install: release
	DESTDIR="$(DESTDIR)" cmake --install build-release --prefix "$(PREFIX)"

deb: release
	@scripts/install-deps deb
	@rm -f build-release/deb/*.deb
	@cd build-release && cpack -G DEB
	@ls build-release/deb/*.deb

# Installs the package with dpkg, checks it as a user meets it, and removes it again.
test-package: deb
	@scripts/install-deps test
	scripts/test-package $$(ls build-release/deb/*.deb)

# The page (one file, index.html) and the frame digest tool for Node; the tests of the build
# with the tests use it.
web:
	@scripts/install-deps web
	@emcmake cmake --preset web -DZORVEX_WARNINGS_AS_ERRORS=$(WERROR) >/dev/null
	@cmake --build --preset web -j$(JOBS)

# The build with the tests and the benchmarks.
build:
	@scripts/install-deps test
	@cmake --preset dev >/dev/null
	@cmake --build --preset dev -j$(JOBS)

test:
	@scripts/install-deps test
	@$(MAKE) --no-print-directory web WERROR=ON
	@$(MAKE) --no-print-directory build
	ctest --preset dev -j$(JOBS)
	@$(MAKE) --no-print-directory test-package WERROR=ON
	scripts/fuzz
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j$(JOBS)
	ctest --preset asan -j$(JOBS)

bench: build
	build/bench/zorvex_bench

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-release build-asan build-web build-fuzz
