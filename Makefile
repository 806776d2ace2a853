# Thin wrapper over CMake. `make run` builds and runs the simulation,
# `make test` builds and runs every test, `make bench` runs the benchmarks.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test bench deps configure

run: configure
	cmake --build $(BUILD) -j $(JOBS) --target kavori
	./$(BUILD)/kavori

test: configure
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target kavori-bench
	./$(BUILD)/bench/kavori-bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

deps:
	@bash tools/deps.sh
