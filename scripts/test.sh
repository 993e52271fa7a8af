#!/usr/bin/env bash
# Builds MURV and runs every test: in Release with g++ and with clang, then the tests again
# under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh test
jobs=$(nproc)

# Every C++ file must be as clang-format writes it (.clang-format).
python3 scripts/check_format.py

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMURV_BUILD_TESTS=ON >/dev/null
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs")

# The same sources must build and pass under clang too, with the same warnings on.
CXX=clang++-14 cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=Release -DMURV_BUILD_TESTS=ON >/dev/null
cmake --build build-clang -j "$jobs"
(cd build-clang && ctest --output-on-failure -j "$jobs")

# The programs keep their long-lived objects to the end by design, so leak reports are noise.
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DMURV_SANITIZE=ON -DMURV_BUILD_TESTS=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
(cd build-sanitize && ctest --output-on-failure -j "$jobs")
