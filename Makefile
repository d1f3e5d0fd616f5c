# make example: build from scratch and run the example case end to end.
# make test:    build from scratch (plain and sanitized) and run every test with CTest, then build the
#               fuzz targets of the readers with clang and run each for a bounded time. The plain build
#               builds the benchmarks too (they are run by hand, never as tests).
JOBS ?= $(shell nproc)
BUILD := build

.PHONY: deps example test quick build clean

deps:
	@bash scripts/install-deps.sh

build: deps
	rm -rf $(BUILD)/release
	cmake -S . -B $(BUILD)/release -DCMAKE_BUILD_TYPE=Release -DZEB_TESTS=OFF
	cmake --build $(BUILD)/release -j $(JOBS)

example: build
	bash examples/run.sh $(BUILD)/release

test: deps
	rm -rf $(BUILD)/release $(BUILD)/asan $(BUILD)/fuzz
	cmake -S . -B $(BUILD)/release -DCMAKE_BUILD_TYPE=Release -DZEB_BENCH=ON
	cmake --build $(BUILD)/release -j $(JOBS)
	ctest --test-dir $(BUILD)/release --output-on-failure -j $(JOBS)
	cmake -S . -B $(BUILD)/asan -DCMAKE_BUILD_TYPE=Debug -DZEB_SANITIZE=ON -DZEB_SLOW_TESTS=OFF
	cmake --build $(BUILD)/asan -j $(JOBS)
	ctest --test-dir $(BUILD)/asan --output-on-failure -j $(JOBS) -LE slow
	cmake -S . -B $(BUILD)/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
		-DCMAKE_CXX_COMPILER=clang++ -DZEB_FUZZ=ON -DZEB_TESTS=OFF
	cmake --build $(BUILD)/fuzz -j $(JOBS) --target zeb_fuzz_targets
	ctest --test-dir $(BUILD)/fuzz --output-on-failure -j $(JOBS)

# The quick set (no slow tests, no sanitizers, no fuzzing) in build/release, with the tests switched on
# whatever configured it before (make example builds without them) and the slow tests left out of the
# build as well as out of the run (configure again with -DZEB_SLOW_TESTS=ON to build them there).
quick: deps
	cmake -S . -B $(BUILD)/release -DCMAKE_BUILD_TYPE=Release -DZEB_TESTS=ON -DZEB_SLOW_TESTS=OFF
	cmake --build $(BUILD)/release -j $(JOBS)
	ctest --test-dir $(BUILD)/release --output-on-failure -j $(JOBS) -LE slow

clean:
	rm -rf $(BUILD)
