# A thin wrapper over CMake: `make run` builds and starts the intro, `make test` builds and
# passes every test (a normal build, the web page, the Debian package, the PCX fuzzer, then an
# ASan+UBSan build); `make install` (PREFIX, DESTDIR) and `make deb` install and package it;
# `make web` builds the web page into build-web/.
BUILD ?= build
ASAN_BUILD ?= build-asan
WEB_BUILD ?= build-web
JOBS ?= 2
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all deps build run test test-package install deb bench web format clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVEX_WEB_DIR=$(abspath $(WEB_BUILD)) >/dev/null
	@cmake --build $(BUILD) -j$(JOBS)

run: build
	$(BUILD)/zorvex

test: build web
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)
	$(MAKE) --no-print-directory test-package
	scripts/fuzz-pcx
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DZORVEX_SANITIZE=ON -DZORVEX_BENCHMARKS=OFF >/dev/null
	@cmake --build $(ASAN_BUILD) -j$(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(JOBS)

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

deb: build
	@rm -f $(BUILD)/deb/*.deb
	@cd $(BUILD) && cpack -G DEB
	@ls $(BUILD)/deb/*.deb

# Installs the package with dpkg, checks it as a user meets it, and removes it again.
test-package: deb
	scripts/test-package $$(ls $(BUILD)/deb/*.deb)

# The page (index.html, one file) and the frame digest tool for Node, built once
# and used by the tests of the normal build.
web: deps
	@emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(WEB_BUILD) -j$(JOBS)

bench: build
	$(BUILD)/bench/zorvex_bench

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WEB_BUILD)
