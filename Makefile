# Entry points: `make demo` and `make test` each do the whole set-up on a fresh Debian 12 machine.
PYTHON      ?= /usr/bin/python3
BUILD_DIR   ?= build
ASAN_DIR    ?= build-asan
REFERENCE_DIR ?= build-reference
JOBS        ?= $(shell nproc)
CMAKE_FLAGS  = -G Ninja -DPython3_EXECUTABLE=$(PYTHON)
# What the checkout's own builds add to a plain build: warnings as errors and the tests.
CHECK_FLAGS  = -DTARN_WERROR=ON -DTARN_TESTS=ON
# The C++ and header files clang-format keeps in shape (the peer's installed files excluded).
FORMAT_FILES = $(shell find src grammar tests bench fuzz -path bench/.peer -prune -o \
                 -type f \( -name '*.cpp' -o -name '*.h' \) -print | sort)

# One compiler cache for every checkout: paths are taken relative to the checkout, so a fresh
# clone in another folder reuses what an earlier build compiled.
export CCACHE_DIR      ?= $(HOME)/.cache/tarn-ccache
export CCACHE_BASEDIR  ?= $(CURDIR)
export CCACHE_NOHASHDIR = 1

FUZZ_DIR     ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS  = parse_fuzz execute_fuzz generated_query_fuzz differential_fuzz

.PHONY: all deps configure build module demo test test-cpp test-python asan test-asan \
        reference test-reference soak bench bench-cpp bench-peer wheel \
        format format-check fuzz fuzz-build clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) $(CHECK_FLAGS) -DTARN_BENCHMARKS=ON >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The examples need the module alone: a first run shows them without building the tests and
# benchmarks (`make test` builds those in the same folder).
module: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target tarn

demo: module
	@for example in examples/*.py; do \
	  echo "== $$example"; \
	  PYTHONPATH=$(BUILD_DIR)/python $(PYTHON) $$example || exit 1; \
	done

test: build
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	@TARN_BUILD_DIR=$(abspath $(BUILD_DIR)) $(PYTHON) -m pytest -q tests/python

# The same suite built with AddressSanitizer and UndefinedBehaviorSanitizer. The interpreter
# itself is not instrumented, so the sanitizer runtimes are preloaded and leak checks are off
# for the Python half (CPython keeps objects alive until exit by design).
asan: deps
	@cmake -S . -B $(ASAN_DIR) $(CMAKE_FLAGS) $(CHECK_FLAGS) -DTARN_SANITIZE=ON -DTARN_BENCHMARKS=OFF \
	  -DCMAKE_BUILD_TYPE=Debug >/dev/null
	@cmake --build $(ASAN_DIR) -j $(JOBS)

test-asan: asan
	@UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS)
	@LD_PRELOAD="$$(g++ -print-file-name=libasan.so) $$(g++ -print-file-name=libubsan.so)" \
	  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  TARN_BUILD_DIR=$(abspath $(ASAN_DIR)) $(PYTHON) -m pytest -q tests/python

# The Python suite, with the same expectations, against a module whose every statement runs
# through the clause-by-clause interpreter alone: what the shortcuts answer must be what it does.
reference: deps
	@cmake -S . -B $(REFERENCE_DIR) $(CMAKE_FLAGS) -DTARN_WERROR=ON -DTARN_REFERENCE_EXECUTOR=ON \
	  -DTARN_BENCHMARKS=OFF >/dev/null
	@cmake --build $(REFERENCE_DIR) -j $(JOBS) --target tarn

test-reference: reference
	@TARN_BUILD_DIR=$(abspath $(REFERENCE_DIR)) $(PYTHON) -m pytest -q tests/python

# The soak test at full length: a million generated queries against one store (the test suite
# runs a tenth of that).
soak: build
	@TARN_SOAK_QUERIES=1000000 $(BUILD_DIR)/tests/soak_tests

# A cp38-abi3 wheel in dist/, built by setuptools (setup.py) over a plain CMake build of its own
# (build-wheel/): only the build dependencies are needed.
wheel:
	@bash scripts/install-deps.sh build
	@$(PYTHON) -m build --wheel --no-isolation --outdir dist

# clang-format over the C++ sources: `format` rewrites them, `format-check` fails on any change
# it would make.
format: deps
	@clang-format -i $(FORMAT_FILES)

format-check: deps
	@clang-format --dry-run --Werror $(FORMAT_FILES)

# tarn against the embedded peer on one workload (bench/peer/README.md), N = 10,000 and 100,000.
PEER_DIR     ?= bench/.peer
PEER_PACKAGE ?= kuzu@0.11.3
BENCH_N      ?= 10000,100000
bench: build bench-peer
	@$(PYTHON) bench/peer/compare.py --module-path $(BUILD_DIR)/python \
	  --node-path $(PEER_DIR)/node_modules --n $(BENCH_N) --out $(BUILD_DIR)/bench-results

# The peer, installed once into an ignored folder of the checkout.
bench-peer:
	@test -d $(PEER_DIR)/node_modules/kuzu || \
	  npm install --prefix $(PEER_DIR) --no-audit --no-fund $(PEER_PACKAGE)

# The C++ micro-benchmarks of the engine's parts.
bench-cpp: build
	@for b in $(BUILD_DIR)/bench/*_bench; do echo "== $$b"; $$b || exit 1; done

# libFuzzer targets (fuzz/), built with clang under both sanitizers, each run for FUZZ_SECONDS
# from a corpus seeded with the queries of the test tables. A finding stops the run and leaves
# its input in $(FUZZ_DIR)/findings/.
fuzz-build: deps
	@cmake -S . -B $(FUZZ_DIR) -G Ninja -DTARN_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++-16 -DPython3_EXECUTABLE=$(PYTHON) >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS)

fuzz: fuzz-build
	@$(PYTHON) fuzz/seed_corpus.py tests $(FUZZ_DIR)/corpus
	@mkdir -p $(FUZZ_DIR)/findings
	@for target in $(FUZZ_TARGETS); do \
	  echo "== $$target ($(FUZZ_SECONDS) s)"; \
	  mkdir -p $(FUZZ_DIR)/corpus/$$target; \
	  ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-16/bin/llvm-symbolizer ASAN_OPTIONS=detect_leaks=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    $(FUZZ_DIR)/fuzz/$$target -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=4096 \
	    -max_len=4096 -print_final_stats=1 -print_funcs=0 \
	    -artifact_prefix=$(FUZZ_DIR)/findings/$$target- \
	    $(FUZZ_DIR)/corpus/$$target $(FUZZ_DIR)/corpus/seed > $(FUZZ_DIR)/$$target.log 2>&1; \
	  status=$$?; grep -E "stat::(number_of_executed_units|average_exec_per_sec)|SUMMARY|internal error" \
	    $(FUZZ_DIR)/$$target.log; [ $$status -eq 0 ] || exit 1; \
	done

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(REFERENCE_DIR) $(FUZZ_DIR) build-wheel
