# Bendshot: the two commands a newcomer needs are `make play` and `make test`.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PLAY_ARGS ?=
FUZZ_SECONDS ?= 60

.PHONY: deps build play test bench fuzz asan clean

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

# libFuzzer over every parser of outside data, FUZZ_SECONDS per target, in a clang build of its own.
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	bash scripts/fuzz build/fuzz $(FUZZ_SECONDS)

bench: build
	./build/release/bench/bendshot-bench

clean:
	rm -rf build
