#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmarks and the fuzz targets need
# (clang with its libFuzzer and sanitizer runtimes, and llvm's symbolizer for their reports).
# Skips what is present, so running it twice is harmless.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libluajit-5.1-dev libcurl4-openssl-dev nlohmann-json3-dev libsqlite3-dev
  libpng-dev libfmt-dev libxxhash-dev libzip-dev libdeflate-dev zlib1g-dev libcpp-httplib-dev
  default-jdk-headless
  clang libclang-rt-14-dev llvm-14
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
