# Bendshot: the two commands a newcomer needs are `make play` and `make test`.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PLAY_ARGS ?=
FUZZ_SECONDS ?= 60

.PHONY: deps build play test bench fuzz screenshots strip asan clean promo-demo promo-bench package web web-bench web-figures web-serve web-check

deps:
	bash scripts/install-deps

build: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

play: build
	./build/release/apps/bendshot/bendshot $(PLAY_ARGS)

# The web page too: its C libraries once into the user's cache, then the page alone (the node
# programs of the web build are for make web-bench), which the browser test plays.
test: deps
	bash scripts/web-deps
	cmake --preset web
	cmake --build --preset web -j $(JOBS) --target bendshot-web
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# libFuzzer over every parser of outside data, FUZZ_SECONDS per target, in a clang build of its own.
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	bash scripts/fuzz build/fuzz $(FUZZ_SECONDS)

# A Debian package of the release build: build/release/bendshot_<version>_<arch>.deb.
package: build
	cd build/release && cpack -G DEB
	@ls build/release/bendshot_*.deb

bench: build
	./build/release/bench/bendshot-bench

# The promo service with a demo campaign and three codes; prints the line that points the game at it.
promo-demo: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target bendshot-promo-server
	bash scripts/promo-demo ./build/release/apps/promo-server/bendshot-promo-server

# The promo service under wrk beside nginx serving the same answer (see bench/promo-load), and
# durable reports with kill -9 trials on SQLite and PostgreSQL (see bench/promo-reports).
promo-bench: build
	bash bench/promo-load ./build/release/apps/promo-server/bendshot-promo-server
	bash bench/promo-reports ./build/release/apps/promo-server/bendshot-promo-server ./build/release/bench/promo-report-client

# The pictures in docs/screenshots (listed in docs/screenshots/shots.txt), under Xvfb.
screenshots: build
	bash scripts/screenshots

# The strip of one played level (a shot, the goal, the win), docs/screenshots/strip.png.
strip: build
	bash scripts/strip

# The browser build: its C libraries once into the user's cache (scripts/web-deps), then the game
# with Emscripten into build/web/ (bendshot-headless.js runs under node).
web: deps
	bash scripts/web-deps
	cmake --preset web
	cmake --build --preset web -j $(JOBS)

# The page on http://127.0.0.1:$(WEB_PORT)/ for a browser on this machine.
WEB_PORT ?= 8080
web-serve: web
	node web/serve.js build/web/site $(WEB_PORT)

# The page in headless Chromium, as make test plays it, against the release build's game, promo
# service and tools; the screenshots stay in build/web/browser-check.
web-check: build web
	NODE_PATH=/usr/share/nodejs node web/browser-check.js build/web/site build/web/browser-check \
	  --game build/release/apps/bendshot/bendshot --promo-server build/release/apps/promo-server/bendshot-promo-server \
	  --tools build/release/apps/bendshot-tools/bendshot-tools

# The level benchmark in WebAssembly beside the desktop's, and the ratio: the page's build
# (Emscripten's exceptions, which the page's Asyncify needs) and one with WebAssembly exceptions.
web-bench: build web
	cmake --preset web -B build/web-wasm-eh -DBENDSHOT_WEB_EXCEPTIONS=wasm
	cmake --build build/web-wasm-eh -j $(JOBS) --target bendshot-bench-level
	bash bench/web-vs-native ./build/release/bench/bendshot-bench page=./build/web/bendshot-bench-level.js \
	  wasm-exceptions=./build/web-wasm-eh/bendshot-bench-level.js

# The page's figures in headless Chromium (bench/web-figures.js): load time, transfer, frame cost,
# WebGL errors, and kill -9 trials of its saves. LOADS, TRIALS and SEED tune it.
web-figures: web
	NODE_PATH=/usr/share/nodejs node bench/web-figures.js build/web/site

clean:
	rm -rf build
