#!/usr/bin/env bash
# Installs, from Debian's archive, what the build and the tests need and a fresh machine
# may lack: compilers and CMake, GoogleTest, Google Benchmark, clang with its fuzzer
# runtime (the fuzz targets), Python (the format checker and the corpus test), the real
# documents of unicode-cldr-core (the corpus test) and zstd (the benchmarks).
set -euo pipefail

needed=(cmake g++ make libgtest-dev libbenchmark-dev clang libclang-rt-14-dev python3
        unicode-cldr-core zstd)
missing=()
for package in "${needed[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q "${missing[@]}"
