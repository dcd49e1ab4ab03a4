#!/usr/bin/env bash
# Installs the Debian packages that building and testing tarn need; a no-op when all are present.
# `install-deps.sh build` installs only what building the module and its wheel needs.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  python3 python3-dev python3-build python3-setuptools python3-wheel
  libre2-dev
  unicode-data
  tzdata libcctz-dev patchelf
)
if [ "${1:-}" != "build" ]; then
  packages+=(python3-pytest python3-hypothesis python3-venv libgtest-dev libgmock-dev
             libbenchmark-dev clang-format)
  # The fuzz build (make fuzz), llvm-16 for its symbolizer: clang 16 is the oldest Debian clang
  # that compiles the std::expected of g++ 12's library.
  packages+=(clang-16 libclang-rt-16-dev llvm-16)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
