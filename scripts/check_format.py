#!/usr/bin/env python3
"""Checks that the C++ lines changed since a base commit are as clang-format writes them.

Use: python3 scripts/check_format.py [base] [--fix]   (base: HEAD~1 by default)

Only the lines a change adds or alters are checked (a renamed file counts by its changed lines,
not as a new file), against the working tree, so that code not yet formatted elsewhere does not
block a change. --fix rewrites those lines in place. Exit code 1 when a line differs.
"""
import difflib
import re
import subprocess
import sys


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def changed_lines(base):
    diff = run("git", "diff", "-M", "-U0", "--no-color", "--diff-filter=AMR", base, "--", "*.cpp", "*.h")
    ranges, path = {}, None
    for line in diff.splitlines():
        if line.startswith("+++ "):
            path = line[6:] if line.startswith("+++ b/") else None
        elif line.startswith("@@") and path:
            m = re.match(r"@@ -\S+ \+(\d+)(?:,(\d+))? @@", line)
            start, count = int(m.group(1)), int(m.group(2) or "1")
            if count:
                ranges.setdefault(path, []).append((start, start + count - 1))
    return ranges


def main():
    args = [a for a in sys.argv[1:] if a != "--fix"]
    fix = "--fix" in sys.argv[1:]
    base = args[0] if args else "HEAD~1"
    failed = False
    for path, spans in sorted(changed_lines(base).items()):
        lines = [f"--lines={a}:{b}" for a, b in spans]
        with open(path) as f:
            before = f.read()
        after = run("clang-format", "--style=file", *lines, path)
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
        print(f"Lines changed since {base} are not formatted as .clang-format asks: "
              f"run python3 scripts/check_format.py {base} --fix", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
