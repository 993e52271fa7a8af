#!/usr/bin/env bash
# Installs what MURV needs to build and test on Debian; does nothing when all is there.
set -euo pipefail
# clang-format is pinned to one major version (scripts/check_format.py): another major formats
# the same tree differently. clang builds and runs the suite beside g++ (scripts/test.sh).
packages=(cmake make g++ clang-14 libgtest-dev libgmock-dev python3 clang-format-14)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi
