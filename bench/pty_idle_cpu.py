#!/usr/bin/env python3
"""CPU time the real program uses while it waits for a key.

kelpo runs in a pseudo-terminal of 80 x 25 (TERM=xterm-256color, LANG=C.UTF-8,
KELPO_DRIVES=C=<fixture>, run in the fixture: a root with DST, SRC and twelve files). Once its
main screen is complete and has settled, nothing is typed for --seconds (default 60) while its
output is read (the clock display changes once a second). CPU time is utime + stime of the process
from /proc/PID/stat, read at the start and end of each window of --window seconds (default 10);
each window gives one figure of CPU seconds per minute, and the median, min and max over the
windows are printed with the figure for the whole time, the same from /proc/PID/schedstat (a
nanosecond counter: the ticks of /proc/PID/stat are 10 ms) and the bytes sent per minute.

The same is then measured once more after the terminal was resized to 100 x 30 and back (a
SIGWINCH each), unless --no-resize is given. Idle CPU has no anchor program, so no ratio is
printed.

Usage: python3 bench/pty_idle_cpu.py BUILD_DIR [--seconds S] [--window W] [--term TERM] [--no-resize]"""
import argparse
import fcntl
import os
import struct
import sys
import termios
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kelpo_pty as kp  # noqa: E402


def make_fixture(root):
    for d in ("DST", "SRC"):
        os.makedirs(os.path.join(root, d), exist_ok=True)
    for i in range(12):
        with open(os.path.join(root, "FILE%02d.TXT" % i), "wb") as f:
            f.write(b"x" * (i * 100 + 1))


def measure(p, seconds, window):
    """Per window: (CPU seconds per minute from /proc/PID/stat, the same from
    /proc/PID/schedstat or None, bytes sent per minute); and the whole time's CPU seconds per
    minute from /proc/PID/stat."""
    out = []
    begin, begin_cpu = time.perf_counter(), p.cpu_seconds()
    end = begin + seconds
    while True:
        left = end - time.perf_counter()
        if left < window * 0.5:
            break
        w = min(window, left)
        t0, c0, n0 = time.perf_counter(), p.cpu_seconds(), p.cpu_ns()
        chunks = p.collect(w + 1, w)  # takes everything that comes during the window
        t1, c1, n1 = time.perf_counter(), p.cpu_seconds(), p.cpu_ns()
        per_min = 60 / (t1 - t0)
        sent = sum(len(c) for _, c in chunks)
        out.append(((c1 - c0) * per_min, (n1 - n0) / 1e9 * per_min if n0 is not None and n1 is not None else None,
                    sent * per_min))
    whole = (p.cpu_seconds() - begin_cpu) * 60 / (time.perf_counter() - begin)
    return out, whole


def report(name, measured, seconds):
    windows, whole = measured
    m, lo, hi = kp.summary([w[0] for w in windows])
    print("%s (%d windows over %d s)" % (name, len(windows), seconds))
    print("  CPU (utime+stime)  median %.3f s/min   min %.3f   max %.3f   whole time %.3f s/min (%.2f%% of one core)"
          % (m, lo, hi, whole, whole / 60 * 100))
    if all(w[1] is not None for w in windows):
        m, lo, hi = kp.summary([w[1] for w in windows])
        print("  CPU (schedstat)    median %.4f s/min  min %.4f  max %.4f   (nanosecond counter, finer than the ticks)"
              % (m, lo, hi))
    m, lo, hi = kp.summary([w[2] for w in windows])
    print("  output             median %d bytes/min   min %d   max %d" % (m, lo, hi))
    print("  ratio: none (an idle program has no anchor)")
    sys.stdout.flush()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("build", help="build directory holding kelpo")
    ap.add_argument("--seconds", type=float, default=60)
    ap.add_argument("--window", type=float, default=10)
    ap.add_argument("--term", default="xterm-256color")
    ap.add_argument("--no-resize", action="store_true")
    ap.add_argument("--scratch", help="directory for the test data (kept)")
    a = ap.parse_args()
    program = kp.program_path(a.build)
    root, remove = kp.scratch_dir(a.scratch, "kelpo-pty-idle.")
    window = min(a.window, a.seconds)
    try:
        make_fixture(root)
        p = kp.Program([program], root, kp.program_env(a.term, root))
        try:
            p.wait(lambda s: kp.main_screen_ready(s) and "FILE08.TXT" in s.line(18), 20, "the main screen")
            p.collect(0.5, 5)
            print("== idle in a pseudo-terminal of 80 x 25, TERM=%s" % a.term)
            report("idle at the main screen", measure(p, a.seconds, window), a.seconds)
            if not a.no_resize:
                for rows, cols in ((30, 100), (25, 80)):
                    fcntl.ioctl(p.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
                    p.screen.resize(rows, cols)
                    p.collect(0.3, 5)
                report("idle at the main screen, after a resize to 100 x 30 and back",
                       measure(p, a.seconds, window), a.seconds)
        finally:
            p.quit()
    finally:
        if remove:
            kp.remove_tree(root)
    return 0


if __name__ == "__main__":
    sys.exit(main())
