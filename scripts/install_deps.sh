#!/usr/bin/env bash
# Installs what MURV needs on Debian; does nothing when all is there.
#   install_deps.sh build   what the five programs need to build: cmake, make, g++ (and python3
#                           for the scripts of scripts/); found on the PATH, however installed
#   install_deps.sh [test]  all that, and what the test suite needs besides: GoogleTest, clang-14
#                           and clang-format-14
# As root the missing Debian packages are installed; otherwise they are named and the script ends
# with exit code 1.
set -euo pipefail
mode=${1:-test}
missing=()
case "$mode" in
  build)
    # Commands, not packages: a user without root may have them from elsewhere.
    for tool in cmake make g++ python3; do
      command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
    done
    ;;
  test)
    # clang-format is pinned to one major version (scripts/check_format.py): another major
    # formats the same tree differently. clang builds and runs the suite beside g++
    # (scripts/test.sh).
    packages=(cmake make g++ clang-14 libgtest-dev libgmock-dev python3 clang-format-14)
    for p in "${packages[@]}"; do
      dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
    done
    ;;
  *)
    echo "Usage: install_deps.sh [build|test]" >&2
    exit 1
    ;;
esac
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing: ${missing[*]} (run as root to install them as Debian packages, or install them yourself)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi
