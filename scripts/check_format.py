#!/usr/bin/env python3
"""Checks that every C++ file git tracks is as clang-format writes it (.clang-format).

Use: python3 scripts/check_format.py [--fix]

--fix rewrites the files that differ. Exit code 1 when a file differs.
"""
import difflib
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


# Each major version of clang-format lays out the same code a little differently: the tree is kept
# as this one writes it, so that a newer one on a developer's machine cannot fail an unchanged tree.
MAJOR = 14


def clang_format():
    """The clang-format of the pinned major version: clang-format-14, or a clang-format that is 14."""
    for name in (f"clang-format-{MAJOR}", "clang-format"):
        try:
            version = run(name, "--version")
        except (OSError, subprocess.CalledProcessError):
            continue
        if f"version {MAJOR}." in version:
            return name
    sys.exit(f"clang-format {MAJOR} is needed (Debian: apt-get install clang-format-{MAJOR}); "
             "another major version formats the tree differently")


def main():
    fix = "--fix" in sys.argv[1:]
    tool = clang_format()
    failed = False
    paths = run("git", "ls-files", "--", "*.cpp", "*.h").splitlines()
    with ThreadPoolExecutor(os.cpu_count()) as pool:
        formatted = list(pool.map(lambda p: run(tool, "--style=file", p), paths))
    for path, after in zip(paths, formatted):
        with open(path) as f:
            before = f.read()
        if after == before:
            continue
        if fix:
            with open(path, "w") as f:
                f.write(after)
            print(f"formatted {path}")
            continue
        failed = True
        sys.stdout.writelines(difflib.unified_diff(before.splitlines(True), after.splitlines(True), path, path))
    if failed:
        print("C++ files are not formatted as .clang-format asks: run python3 scripts/check_format.py --fix",
              file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
