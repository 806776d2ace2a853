# Thin wrapper over CMake. `make run` builds and runs the simulation,
# `make test` builds and runs every test, `make bench` runs the benchmarks
# (FILTER=<regex> runs only the matching ones), `make install` installs the
# libraries, headers, programs and package files under PREFIX, and
# `make clean` removes what the build made. `make scale` sweeps the
# simulation over client and thread counts into $(BUILD)/scale.csv and, with
# gnuplot, $(BUILD)/scale.png (threads 1, 2, 4, ... up to the cores this
# process may run on). `make fuzz` builds the libFuzzer targets with
# clang under AddressSanitizer and UndefinedBehaviorSanitizer and runs each
# for FUZZ_SECONDS (default 600), corpora kept in $(FUZZ_BUILD)/fuzz-corpus.
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
# Reaches the recipes through the environment, so that the shell passes it
# to the benchmark program as one argument, whatever it contains.
export FILTER

FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600
# Extra CMake settings of the fuzz build (CI adds -DKAVORI_WERROR=ON).
FUZZ_FLAGS ?=

.PHONY: run test bench scale scale-zk scale-mpi install clean fuzz deps configure

run: configure
	cmake --build $(BUILD) -j $(JOBS) --target kavori
	./$(BUILD)/kavori

test: configure
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target kavori-bench
	./$(BUILD)/bench/kavori-bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
	  $${FILTER:+"--benchmark_filter=$$FILTER"}

scale: configure
	cmake --build $(BUILD) -j $(JOBS) --target kavori-scale
	./$(BUILD)/kavori-scale --clients 5,10,20,40,80 --servers 2 --rounds 1 --repeats 3 \
	  --initial-score 1 --csv $(BUILD)/scale.csv --png $(BUILD)/scale.png

# The same sweep with zero-knowledge proofs, their proving and verifying
# drawn beside the phases, into $(BUILD)/scale-zk.csv and .png.
scale-zk: configure
	cmake --build $(BUILD) -j $(JOBS) --target kavori-scale
	./$(BUILD)/kavori-scale --clients 5,10,20,40,80 --servers 2 --rounds 1 --repeats 3 \
	  --initial-score 1 --proofs zk --csv $(BUILD)/scale-zk.csv --png $(BUILD)/scale-zk.png

# The same sweep's runs over MPI ranks: strong scaling at N = 320 (1, 2 and
# 4 ranks of 3 threads against one process of 3, 6 and 12 threads) and weak
# scaling (N = 160 sqrt P), into $(BUILD)/scale-mpi.csv and .png. Rows that
# need more cores than the machine has are skipped and named.
scale-mpi: configure
	cmake --build $(BUILD) -j $(JOBS) --target kavori-scale
	./$(BUILD)/kavori-scale --clients 5,10,20,40 --servers 2 --rounds 1 --repeats 3 --threads 1,all \
	  --initial-score 1 --ranks 1,2,4 --rank-threads 3 --strong-clients 320 --weak-clients 160 \
	  --csv $(BUILD)/scale-mpi.csv --png $(BUILD)/scale-mpi.png

install: configure
	cmake --build $(BUILD) -j $(JOBS)
	cmake --install $(BUILD) --prefix "$(PREFIX)"

clean:
	if [ -f $(BUILD)/CMakeCache.txt ]; then cmake --build $(BUILD) --target clean; fi

fuzz:
	@bash tools/deps.sh clang libclang-rt-14-dev
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DKAVORI_FUZZ=ON \
	  -DKAVORI_BUILD_TESTS=OFF -DKAVORI_BUILD_BENCH=OFF -DKAVORI_INSTALL=OFF -DKAVORI_MPI=OFF $(FUZZ_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_all
	bash tools/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(JOBS)

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

deps:
	@bash tools/deps.sh
