# Bendshot: the two commands a newcomer needs are `make play` and `make test`.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PLAY_ARGS ?= --level 0

.PHONY: deps build play test bench asan clean promo-demo promo-bench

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

# The promo service with a demo campaign and three codes; prints the line that points the game at it.
promo-demo: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target bendshot-promo-server
	bash scripts/promo-demo ./build/release/apps/promo-server/bendshot-promo-server

# The promo service under wrk beside nginx serving the same answer (see bench/promo-load).
promo-bench: build
	bash bench/promo-load ./build/release/apps/promo-server/bendshot-promo-server

clean:
	rm -rf build
