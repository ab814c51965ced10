# Set-up and everyday commands. Each target installs the Debian packages it needs.
DEPS := cmake g++ make qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libsqlite3-dev qt6-svg-dev \
        libgl-dev libzint-dev python3 python3-fonttools fonts-play fonts-liberation2 ccache poppler-utils \
        qt6-translations-l10n libquazip1-qt6-dev libcurl4-openssl-dev python3-aiosmtpd openssl \
        pkg-config liborcus-dev libfreexl-dev pxlib-dev cups zbar-tools fonts-wine dpkg-dev file \
        lintian libpq-dev postgresql ninja-build lld libharfbuzz-dev zlib1g-dev
BUILD_TYPE ?= RelWithDebInfo
JOBS := $(shell nproc 2>/dev/null || echo 2)
# Warnings fail the test build (what CI runs), not a user's `make run` on a newer compiler. The
# switch is read by the compile launcher, so both builds share one folder and one set of objects.
test sanitize: export MARVENTO_WERROR := 1
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
# Paths relative to the checkout, so that a second clone or work tree hits the same cache.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: deps configure build build-tests install run test deb screenshot bench sanitize clean

deps:
	@missing=""; for p in $(DEPS); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" != 0 ]; then \
	    echo "Missing packages. Run: sudo apt-get update && sudo apt-get install -y$$missing"; exit 1; \
	  fi; \
	  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	fi

# A new build folder uses Ninja, which starts a library's compiles before the libraries it
# links are done; an existing folder keeps the generator it was made with.
configure: deps
	@if [ -f build/CMakeCache.txt ]; then generator=""; else generator="-G Ninja"; fi; \
	cmake -S . -B build $$generator -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: configure
	cmake --build build -j$(JOBS)

# Over an existing dist/ only program files are replaced; the tables in dist/system/db stay.
install: build
	cmake --install build --prefix dist

run: install
	cd dist && ./Start

# The program and every test program; `make run` builds only the program.
build-tests: configure
	cmake --build build -j$(JOBS) --target all all_tests

test: build-tests
	cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS) -LE bench

# The Debian package build/deb/marvento_<version>_amd64.deb, checked by lintian.
deb: build
	cd build && cpack --config CPackConfig.cmake
	lintian --fail-on error --allow-root build/deb/marvento_*_amd64.deb

# The README's picture of the main window, over a sample address book.
screenshot: configure
	cmake --build build -j$(JOBS) --target screenshot
	build/tools/screenshot docs/mainwindow.png

# Every figure with its goal goes into the table of bench/README.md.
bench: build
	cmake --build build -j$(JOBS) --target benchmarks
	cd build && for b in bench/bench_*; do [ -f "$$b" ] && [ -x "$$b" ] && QT_QPA_PLATFORM=offscreen "$$b"; done | tee bench/output.txt
	sh bench/write-readme.sh build/bench/output.txt bench/README.md

sanitize: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DMARVENTO_SANITIZE=ON
	cmake --build build-asan -j$(JOBS) --target all all_tests
	cd build-asan && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)

clean:
	rm -rf build build-asan dist
