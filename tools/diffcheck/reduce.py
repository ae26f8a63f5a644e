#!/usr/bin/env python3
"""Shrinks a kept program while it still shows the same finding.

    reduce.py PROGRAM.ovs [--release PATH] [--asan PATH] [--out FILE]

The finding is the signature that diffcheck gives the program. Removals
are tried on the program's structure first: whole blocks (a line that
opens a brace down to the line that closes it, a class, a function, a
loop) and single lines, largest first; then chunks of lines, halving down
to one line. A candidate whose braces don't balance is skipped without a
run. Every removal after which the program still shows the signature is
kept, and the passes repeat until nothing more goes. The result is written
to --out (default: PROGRAM.reduced.ovs beside the program).

Only the runs that the signature needs are made for a candidate: the
sanitizer build for a sanitizer report, the two modes of the release build
for an optimizer difference, the two builds as written for a difference
between builds, all four otherwise. A difference only counts while the
runs print no error message, so the reduction can't slide into a program
that merely fails.
"""

import argparse
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import diffcheck  # noqa: E402


def balanced(lines):
    depth = 0
    for line in lines:
        depth += line.count("{") - line.count("}")
        if depth < 0:
            return False
    return depth == 0


def units(lines):
    """(start, end) ranges: every brace block and every line, longest first."""
    out = set()
    stack = []
    for i, line in enumerate(lines):
        for ch in line:
            if ch == "{":
                stack.append(i)
            elif ch == "}" and stack:
                out.add((stack.pop(), i + 1))
        out.add((i, i + 1))
    return sorted(out, key=lambda r: (r[0] - r[1], r[0]))


class Oracle:
    def __init__(self, binaries, timeout, scratch):
        self.binaries, self.timeout, self.scratch = binaries, timeout, scratch
        self.seen = {}
        self.runs = 0

    def run(self, text, build, mode):
        self.runs += 1
        folder = tempfile.mkdtemp(dir=self.scratch)
        return diffcheck.run_one(self.binaries[build], build, mode, text, folder, self.timeout)

    def full(self, text):
        runs = [self.run(text, b, m) for b in diffcheck.BUILDS for m in diffcheck.MODES]
        verdict, signature, _ = diffcheck.judge(runs)
        if signature and signature.startswith("difference") and any(r.err for r in runs):
            return "difference with errors"
        return signature if verdict == "finding" else None

    def shows(self, text, target):
        if text in self.seen:
            return self.seen[text]
        if target.startswith("sanitizer: "):
            ok = False
            for mode in diffcheck.MODES:
                r = self.run(text, "asan", mode)
                sig = diffcheck.sanitizer_signature(r.err)
                if sig:
                    ok = "sanitizer: " + sig == target
                    break
        elif target.startswith("difference: the optimizer"):
            a, b = (self.run(text, "release", m) for m in diffcheck.MODES)
            ok = not a.err and not b.err and a.key() != b.key() and not a.timed_out and not b.timed_out
        elif target.startswith("difference: the release and sanitizer"):
            a, b = (self.run(text, build, "as-written") for build in diffcheck.BUILDS)
            ok = not a.err and not b.err and a.key() != b.key() and not a.timed_out and not b.timed_out
        else:
            ok = self.full(text) == target
        self.seen[text] = ok
        return ok


def reduce_lines(lines, oracle, target, log):
    def attempt(candidate):
        return balanced(candidate) and oracle.shows("\n".join(candidate) + "\n", target)

    changed = True
    while changed:
        changed = False
        # Whole blocks and lines, longest first. The ranges are recomputed
        # after each removal since the lines move; the pass then goes on with
        # ranges no longer than the one removed (the next round of the outer
        # loop tries the long ones again).
        bound, position = len(lines), 0
        progress = True
        while progress:
            progress = False
            for start, end in units(lines):
                if end - start > bound or (end - start == bound and start < position):
                    continue
                candidate = lines[:start] + lines[end:]
                if attempt(candidate):
                    lines = candidate
                    bound, position = end - start, start
                    progress = changed = True
                    log(lines)
                    break
        size = max(1, len(lines) // 2)
        while size >= 1:
            i = 0
            while i < len(lines):
                candidate = lines[:i] + lines[i + size:]
                if attempt(candidate):
                    lines = candidate
                    changed = True
                    log(lines)
                else:
                    i += size
            size //= 2
    return lines


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("program")
    ap.add_argument("--release", default=os.path.join(diffcheck.REPO, "build", "orvanel"))
    ap.add_argument("--asan", default=os.path.join(diffcheck.REPO, "build-asan", "orvanel"))
    ap.add_argument("--timeout", type=float, default=30)
    ap.add_argument("--out")
    args = ap.parse_args(argv)
    binaries = {"release": os.path.abspath(args.release), "asan": os.path.abspath(args.asan)}
    with open(args.program) as f:
        text = f.read()
    out = args.out or os.path.splitext(args.program)[0] + ".reduced.ovs"
    with tempfile.TemporaryDirectory(prefix="diffcheck-reduce-") as scratch:
        oracle = Oracle(binaries, args.timeout, scratch)
        target = oracle.full(text)
        if not target or target == "difference with errors":
            print("the program shows no finding that can be reduced (%s)" % target)
            return 1
        print("signature: " + target, flush=True)

        def log(lines):
            # The file always holds the smallest program so far.
            with open(out, "w") as f:
                f.write("\n".join(lines) + "\n")
            print("%d lines" % len(lines), flush=True)

        lines = reduce_lines(text.rstrip("\n").split("\n"), oracle, target, log)
        log(lines)
    print("%d runs; reduced program in %s" % (oracle.runs, out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
