#!/usr/bin/env bash
# Installs the packages the build and the tests need, only those that are missing.
# Idempotent; safe to run on every build. Needs root (or sudo) when something is missing.
set -euo pipefail

# chromium: the report tool's test renders its HTML pages headless; sqlite3: it imports the CSV.
packages=(git cmake ninja-build g++ clang lld llvm googletest libgtest-dev libbenchmark-dev
          libspdlog-dev g++-mingw-w64-i686-posix binutils-mingw-w64-i686 pkg-config
          wine wine32:i386 python3 chromium sqlite3 libclang-rt-14-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
echo "deps.sh: installing ${missing[*]}" >&2
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
