#!/usr/bin/env bash
# Installs the apt packages of the named groups, only those that are missing. Idempotent;
# safe to run on every build. Needs root (or sudo) when something is missing.
# Usage: deps.sh [build|test|package|clean-debian]...   (no group: all of them)
#   build    a Linux build of the library and the demo (scripts/demo.sh)
#   test     everything scripts/test.sh builds and runs: both Windows builds under Wine,
#            sanitizers, fuzzers, benchmarks, the packages and their checks
#   package  what scripts/package.sh needs for the zip, the tarball and the .deb packages
#   clean-debian  the fresh Debian root of scripts/check_clean_debian.sh
# One package a line, so that additions merge cleanly.
set -euo pipefail

build=(
    cmake
    g++
    ninja-build
)

package=(
    "${build[@]}"
    binutils-mingw-w64-i686
    clang
    dpkg-dev
    file
    g++-mingw-w64-i686-posix
    help2man            # the tools' manual pages, made from their --help
    libcurl4-openssl-dev  # the packaged kez-report's --load into ClickHouse (its HTTP interface)
    libpq-dev           # the packaged kez-report's --load into PostgreSQL
    libsqlite3-dev      # the packaged kez-report's --load into SQLite
    lld
    llvm
)

test=(
    "${package[@]}"
    chromium            # the report tool's test renders its HTML page headless
    clang-format        # the sources keep the house style (.clang-format)
    clickhouse-client   # kez-report --load: the two-shard cluster of the load test
    clickhouse-server
    default-jre-headless  # runs ZooKeeper
    gdb                 # reads the separate debug files back
    git
    googletest
    libbenchmark-dev
    libclang-rt-14-dev
    libgtest-dev
    libspdlog-dev
    man-db              # man -l reads the packaged manual pages back
    pkg-config
    postgresql          # the load test starts its own server on loopback
    python3
    rsyslog             # the system-log listener is tested against a real rsyslogd
    spin                # checks the trace gate's model (trace/model)
    sqlite3             # imports the report tool's CSV
    unzip
    wine
    wine32:i386
    zookeeper           # coordinates the ClickHouse cluster's ON CLUSTER statements
)

clean_debian=(
    debootstrap
)

groups=("$@")
[ ${#groups[@]} -eq 0 ] && groups=(test)
packages=()
for g in "${groups[@]}"; do
    case "${g}" in
    build) packages+=("${build[@]}") ;;
    package) packages+=("${package[@]}") ;;
    test) packages+=("${test[@]}") ;;
    clean-debian) packages+=("${clean_debian[@]}") ;;
    *) echo "deps.sh: unknown group ${g} (build, test, package or clean-debian)" >&2; exit 2 ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
fi
echo "deps.sh: installing ${missing[*]}" >&2
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
