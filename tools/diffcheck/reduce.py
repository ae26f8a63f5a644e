#!/usr/bin/env python3
"""Shrinks a kept program while it still shows the same finding.

    reduce.py PROGRAM.ovs [--release PATH] [--asan PATH] [--out FILE]

The finding is the signature that diffcheck gives the program (the
sanitizer's error kind and frame, a crash, or which runs disagree). The
reducer removes chunks of lines, halving the chunk size down to single
lines, and keeps every removal after which the program still shows that
signature; a candidate whose braces don't balance is skipped without a
run. Passes repeat until nothing more goes. The result is written to
--out (default: PROGRAM.reduced.ovs beside the program); what is left is
usually small enough to finish by hand.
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


class Oracle:
    def __init__(self, binaries, timeout, scratch):
        self.binaries, self.timeout, self.scratch = binaries, timeout, scratch
        self.seen = {}
        self.runs = 0

    def signature(self, text):
        if text not in self.seen:
            self.runs += 1
            runs = diffcheck.check_program(self.runs, text, self.binaries, self.timeout, self.scratch)
            verdict, signature, _ = diffcheck.judge(runs)
            # A difference that comes with new error messages is another fault.
            if signature and signature.startswith("difference") and any(r.err for r in runs):
                signature = "difference with errors"
            self.seen[text] = signature if verdict == "finding" else None
        return self.seen[text]


def reduce_lines(lines, oracle, target, log):
    changed = True
    while changed:
        changed = False
        size = max(1, len(lines) // 2)
        while size >= 1:
            i = 0
            while i < len(lines):
                candidate = lines[:i] + lines[i + size:]
                if balanced(candidate) and oracle.signature("\n".join(candidate) + "\n") == target:
                    lines = candidate
                    changed = True
                    log("%d lines" % len(lines))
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
        target = oracle.signature(text)
        if not target:
            print("the program shows no finding")
            return 1
        print("signature: " + target, flush=True)
        lines = reduce_lines(text.rstrip("\n").split("\n"), oracle, target,
                             lambda msg: print(msg, flush=True))
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("%d runs; reduced program in %s" % (oracle.runs, out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
