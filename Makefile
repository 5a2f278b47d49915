# Bendshot: the two commands a newcomer needs are `make play` and `make test`.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PLAY_ARGS ?=

.PHONY: deps build play test bench screenshots asan clean

deps:
	bash scripts/install-deps

build: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

play: build
	./build/release/apps/bendshot/bendshot $(PLAY_ARGS)

test: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

bench: build
	./build/release/bench/bendshot-bench

# The pictures in docs/screenshots (listed in docs/screenshots/shots.txt), under Xvfb.
screenshots: build
	bash scripts/screenshots

clean:
	rm -rf build
