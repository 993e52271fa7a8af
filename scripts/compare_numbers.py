#!/usr/bin/env python3
"""How far apart the numbers of two runs are, for the runs compare_outputs.sh found differing.

usage: compare_numbers.py WORK [RUN ...]

WORK is the work folder of compare_outputs.sh: each run n has WORK/n/ref and WORK/n/new. For
every run given (all differing ones by default), every text file of the two sides that differs
is read token by token; where both tokens are numbers, the relative difference
|a - b| / max(|a|, |b|) is taken (values both below 1e-12 in magnitude count as equal). Files
with a header line of column names (result maps and series) are reported per column, the others
per file. Prints the largest relative and absolute differences and the largest absolute one over
the column's largest magnitude ("of max", which a value near 0 does not inflate), and any file
whose text differs elsewhere than in numbers (its line counts or words), which round-off cannot
explain.
"""
import filecmp
import os
import sys

TINY = 1e-12


def number(tok):
    try:
        return float(tok)
    except ValueError:
        return None


def differing_files(a, b, rel=""):
    cmp = filecmp.dircmp(a, b)
    out = [os.path.join(rel, f) for f in cmp.diff_files]
    out += [os.path.join(rel, f) + " (only one side)" for f in cmp.left_only + cmp.right_only]
    for d in cmp.common_dirs:
        out += differing_files(os.path.join(a, d), os.path.join(b, d), os.path.join(rel, d))
    return out


def compare_file(pa, pb):
    """{column: (max rel, max abs, largest magnitude)}, and whether the text differs elsewhere
    than in numbers."""
    with open(pa, errors="replace") as fa, open(pb, errors="replace") as fb:
        la, lb = fa.read().splitlines(), fb.read().splitlines()
    if len(la) != len(lb):
        return {}, True
    header = None
    worst = {}
    other = False
    for x, y in zip(la, lb):
        ta, tb = x.split(), y.split()
        if len(ta) != len(tb):
            other = True
            continue
        if ta and all(number(t) is None for t in ta):
            header = ta
            if ta != tb:
                other = True
            continue
        for k, (s, t) in enumerate(zip(ta, tb)):
            u, v = number(s), number(t)
            if u is None or v is None:
                other = other or s != t
                continue
            d = abs(u - v)
            m = max(abs(u), abs(v))
            r = 0.0 if m < TINY else d / m
            col = header[k] if header is not None and k < len(header) else "values"
            pr, pd, pm = worst.get(col, (0.0, 0.0, 0.0))
            worst[col] = (max(pr, r), max(pd, d), max(pm, m))
    worst = {c: w for c, w in worst.items() if w[1] > 0.0}
    return worst, other


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    work = sys.argv[1]
    runs = sys.argv[2:] or sorted((d for d in os.listdir(work) if d.isdigit()), key=int)
    for n in runs:
        ref, new = os.path.join(work, n, "ref"), os.path.join(work, n, "new")
        if not os.path.isdir(ref) or not os.path.isdir(new):
            continue
        files = differing_files(ref, new)
        if not files:
            continue
        print("run %s" % n)
        for f in files:
            if f.endswith("(only one side)"):
                print("  %s" % f)
                continue
            worst, other = compare_file(os.path.join(ref, f), os.path.join(new, f))
            note = "  TEXT DIFFERS" if other else ""
            cols = ", ".join("%s %.2e (abs %.2e, %.2e of max)" % (c, r, d, d / m if m > 0.0 else 0.0)
                             for c, (r, d, m) in sorted(worst.items()))
            print("  %s: %s%s" % (f, cols or "-", note))
    return 0


if __name__ == "__main__":
    sys.exit(main())
