#!/usr/bin/env python3
"""Differential check of the interpreter on random programs.

Every generated program runs four ways: as written and with
`#pragma no_optimize` as its last line, each in the release build and in
the sanitizer build. The programs are built to run to their end without a
run-time error, so any of these is a fault of the interpreter:

- the four runs do not print the same text, or end with different codes;
- the sanitizer build reports an error (address, leak or undefined
  behaviour);
- a run crashes (ends by a signal), or only some of the runs time out.

Each such program is written to the keep folder with a report of what
each run printed, and the summary groups the findings by a signature (the
sanitizer's error kind and the first frame of the interpreter's own code,
or which runs disagree), so one fault met by many programs shows once.

Programs that fail the same way in all four runs (a run-time error, a
time-out) are no difference between the runs; they are counted as unclean
and kept under unclean/ in the keep folder, since they usually mean the
generator made something it should not have.
"""

import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generator  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PRAGMA = "#pragma no_optimize"
MODES = ("as-written", "no_optimize")
BUILDS = ("release", "asan")
SANITIZER_LINE = re.compile(r"ERROR: (AddressSanitizer|LeakSanitizer|MemorySanitizer|ThreadSanitizer)|runtime error:")
FRAME = re.compile(r"^\s*#\d+ 0x[0-9a-f]+ in (.+?) (\S+?)(:\d+)?(:\d+)?$")
UNWANTED_FRAME = re.compile(r"__interceptor|__asan|__sanitizer|__ubsan|libasan|libubsan|libc\.so|libstdc\+\+")


class Run:
    def __init__(self, build, mode, rc, out, err, timed_out):
        self.build, self.mode = build, mode
        self.rc, self.out, self.err, self.timed_out = rc, out, err, timed_out

    @property
    def name(self):
        return "%s/%s" % (self.build, self.mode)

    def key(self):
        """What must be equal between runs. A sanitizer report is judged on
        its own, so it is left out of the comparison, and so is whatever a
        run printed before it was stopped."""
        if self.timed_out:
            return ("timeout",)
        err = "" if sanitizer_report(self.err) else self.err
        return (self.rc, self.out, err)


def program_text(text, mode):
    return text if mode == "as-written" else text.rstrip("\n") + "\n" + PRAGMA + "\n"


def run_one(binary, build, mode, text, folder, timeout):
    """Runs the program in a folder of its own under its one file name, so
    messages that name the file are the same in every run."""
    work = os.path.join(folder, build + "-" + mode)
    os.makedirs(work, exist_ok=True)
    with open(os.path.join(work, "prog.ovs"), "w") as f:
        f.write(program_text(text, mode))
    env = dict(os.environ)
    env.setdefault("ASAN_OPTIONS", "detect_leaks=1")
    env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1")
    try:
        p = subprocess.run([binary, "prog.ovs"], cwd=work, capture_output=True, timeout=timeout, env=env)
        return Run(build, mode, p.returncode, p.stdout.decode("utf-8", "replace"),
                   p.stderr.decode("utf-8", "replace"), False)
    except subprocess.TimeoutExpired as e:
        out = (e.stdout or b"").decode("utf-8", "replace")
        err = (e.stderr or b"").decode("utf-8", "replace")
        return Run(build, mode, None, out, err, True)


def sanitizer_report(err):
    return bool(SANITIZER_LINE.search(err))


def sanitizer_signature(err):
    """The kind of the first report and the first frame in our own code."""
    lines = err.splitlines()
    for i, line in enumerate(lines):
        m = SANITIZER_LINE.search(line)
        if not m:
            continue
        if "runtime error:" in line:
            where, _, what = line.partition(": runtime error: ")
            what = re.sub(r"0x[0-9a-f]+|-?\d+", "N", what)
            return "ubsan %s at %s" % (what.strip(), os.path.basename(where.strip()))
        kind = line.split("ERROR: ", 1)[1]
        kind = re.sub(r" on address.*| at pc.*|\(.*", "", kind).strip()
        # The first frames of our own code, up to the blank line that ends
        # the stack of the bad access.
        names, where = [], None
        for frame in lines[i + 1:]:
            if not frame.strip() and names:
                break
            f = FRAME.match(frame)
            if not f or UNWANTED_FRAME.search(frame):
                continue
            name = re.sub(r"\(.*", "", f.group(1))
            name = "::".join(name.split("::")[-2:])
            where = where or "%s%s" % (os.path.basename(f.group(2)), f.group(3) or "")
            if not names or names[-1] != name:
                names.append(name)
            if len(names) == 4:
                break
        return "%s in %s (%s)" % (kind, " < ".join(names), where) if names else kind
    return None


def judge(runs):
    """Returns (verdict, signature, details) for the four runs of a program.
    verdict: "clean", "unclean" (all runs fail alike) or "finding"."""
    notes = []
    signature = None
    for r in runs:
        if r.build == "asan" and sanitizer_report(r.err):
            sig = sanitizer_signature(r.err)
            notes.append("%s: sanitizer report: %s" % (r.name, sig))
            signature = signature or "sanitizer: " + sig
    for r in runs:
        if not r.timed_out and r.rc is not None and r.rc < 0:
            notes.append("%s: ended by signal %d" % (r.name, -r.rc))
            signature = signature or "crash: signal %d in %s" % (-r.rc, r.build)
    keys = {}
    for r in runs:
        keys.setdefault(r.key(), []).append(r.name)
    if len(keys) > 1:
        groups = sorted(keys.values())
        notes.append("runs differ: " + " | ".join(", ".join(g) for g in groups))
        notes.append(first_difference(runs))
        signature = signature or "difference: " + difference_kind(runs)
    if signature:
        return "finding", signature, notes
    r = runs[0]
    if r.timed_out:
        return "unclean", "every run timed out", notes
    if r.err or r.rc is None or r.rc > 63 or not re.search(r"^sink -?\d+$", r.out, re.M):
        first = (r.err.strip().splitlines() or ["no end line, exit %s" % r.rc])[-1]
        return "unclean", re.sub(r"\d+", "N", first)[:160], notes
    return "clean", None, notes


def difference_kind(runs):
    by = {r.name: r.key() for r in runs}
    modes_agree = all(by["%s/as-written" % b] == by["%s/no_optimize" % b] for b in BUILDS)
    builds_agree = all(by["release/%s" % m] == by["asan/%s" % m] for m in MODES)
    if modes_agree:
        return "the release and sanitizer builds print differently"
    if builds_agree:
        return "the optimizer changes what the program prints"
    return "the runs disagree in mode and build"


def first_difference(runs):
    base = runs[0]
    for r in runs[1:]:
        if r.key() == base.key():
            continue
        if r.rc != base.rc or r.timed_out != base.timed_out:
            return "exit: %s %s, %s %s" % (base.name, "timeout" if base.timed_out else base.rc,
                                         r.name, "timeout" if r.timed_out else r.rc)
        a, b = base.out.splitlines(), r.out.splitlines()
        for i in range(max(len(a), len(b))):
            x = a[i] if i < len(a) else "<end>"
            y = b[i] if i < len(b) else "<end>"
            if x != y:
                return "output line %d: %s: %r, %s: %r" % (i + 1, base.name, x, r.name, y)
        return "stderr: %s: %r, %s: %r" % (base.name, base.err[:200], r.name, r.err[:200])
    return ""


def check_program(seed, text, binaries, timeout, scratch):
    folder = tempfile.mkdtemp(prefix="seed%d-" % seed, dir=scratch)
    runs = []
    for build in BUILDS:
        for mode in MODES:
            runs.append(run_one(binaries[build], build, mode, text, folder, timeout))
    return runs


def report_text(seed, text, runs, verdict, signature, notes):
    out = ["seed %d: %s" % (seed, verdict)]
    if signature:
        out.append("signature: " + signature)
    out += notes
    for r in runs:
        out.append("")
        out.append("==== %s: exit %s" % (r.name, "timeout" if r.timed_out else r.rc))
        out.append("---- stdout")
        out.append(clipped(r.out))
        out.append("---- stderr")
        out.append(clipped(r.err))
    return "\n".join(out) + "\n"


def clipped(text, limit=200000):
    """A run's output for the report; a runaway program's is cut."""
    text = text.rstrip("\n")
    if len(text) <= limit:
        return text
    return text[:limit] + "\n[... %d more bytes]" % (len(text) - limit)


def keep(folder, seed, text, report):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed%d.ovs" % seed), "w") as f:
        f.write(text)
    with open(os.path.join(folder, "seed%d.txt" % seed), "w") as f:
        f.write(report)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--count", type=int, default=100, help="programs to generate (default 100)")
    ap.add_argument("--seed", type=int, default=1, help="seed of the first program; program i has seed SEED+i")
    ap.add_argument("--release", default=os.path.join(REPO, "build", "orvanel"), help="optimised interpreter")
    ap.add_argument("--asan", default=os.path.join(REPO, "build-asan", "orvanel"), help="sanitizer interpreter")
    ap.add_argument("--keep", help="folder for the programs that show a fault (default: a new temporary folder)")
    ap.add_argument("--timeout", type=float, default=30, help="seconds one run may take (default 30)")
    ap.add_argument("--jobs", type=int, default=1, help="programs checked at once (default 1)")
    ap.add_argument("--weight", action="append", default=[], metavar="TABLE.SHAPE=N",
                    help="change a shape's weight, 0 switches it off (repeatable)")
    ap.add_argument("--print", dest="print_seed", type=int, metavar="SEED",
                    help="only print the program of SEED and stop")
    args = ap.parse_args(argv)

    errors = generator.set_weights(args.weight)
    if errors:
        ap.error("; ".join(errors))
    if args.print_seed is not None:
        sys.stdout.write(generator.generate(args.print_seed))
        return 0
    binaries = {"release": os.path.abspath(args.release), "asan": os.path.abspath(args.asan)}
    for build, path in binaries.items():
        if not os.access(path, os.X_OK):
            ap.error("no %s interpreter at %s" % (build, path))
    keep_dir = args.keep or tempfile.mkdtemp(prefix="diffcheck-")
    os.makedirs(keep_dir, exist_ok=True)
    print("diffcheck: %d programs from seed %d; kept programs go to %s" % (args.count, args.seed, keep_dir), flush=True)

    lock = threading.Lock()
    counts = {"clean": 0, "unclean": 0, "finding": 0}
    findings = {}       # signature -> seeds
    unclean = {}        # reason -> seeds

    with tempfile.TemporaryDirectory(prefix="diffcheck-runs-") as scratch:
        def work(seed):
            text = generator.generate(seed)
            runs = check_program(seed, text, binaries, args.timeout, scratch)
            verdict, signature, notes = judge(runs)
            with lock:
                counts[verdict] += 1
                if verdict == "finding":
                    findings.setdefault(signature, []).append(seed)
                    keep(keep_dir, seed, text, report_text(seed, text, runs, verdict, signature, notes))
                    print("seed %d: %s" % (seed, signature), flush=True)
                elif verdict == "unclean":
                    unclean.setdefault(signature, []).append(seed)
                    keep(os.path.join(keep_dir, "unclean"), seed, text,
                         report_text(seed, text, runs, verdict, signature, notes))
            return verdict

        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            list(pool.map(work, range(args.seed, args.seed + args.count)))

    lines = ["", "programs: %d, clean: %d, unclean: %d, with a finding: %d" % (
        args.count, counts["clean"], counts["unclean"], counts["finding"])]
    if findings:
        lines.append("findings by signature:")
        for sig, seeds in sorted(findings.items(), key=lambda kv: -len(kv[1])):
            lines.append("  %4d  %s  (seeds %s)" % (len(seeds), sig, ", ".join(map(str, sorted(seeds)[:8]))))
    if unclean:
        lines.append("unclean programs (the same failure in every run):")
        for why, seeds in sorted(unclean.items(), key=lambda kv: -len(kv[1])):
            lines.append("  %4d  %s  (seeds %s)" % (len(seeds), why, ", ".join(map(str, sorted(seeds)[:8]))))
    lines.append("kept in " + keep_dir)
    summary = "\n".join(lines) + "\n"
    sys.stdout.write(summary)
    with open(os.path.join(keep_dir, "summary.txt"), "a") as f:
        f.write("seeds %d..%d%s" % (args.seed, args.seed + args.count - 1, summary))
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
