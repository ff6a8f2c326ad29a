#!/usr/bin/env python3
"""Start-up to the full main screen of a directory of 3,501 files, beside `ls -l` of it.

kelpo is started in a pseudo-terminal of 80 x 25 (TERM=xterm-256color, LANG=C.UTF-8,
KELPO_DRIVES=C=<the directory>, run in the directory), and every byte it sends is logged with
the moment it was read. Afterwards the log is played through a terminal emulator (kelpo_pty.Screen)
chunk by chunk; the clock runs from just before the fork to the arrival of the first chunk after
which the screen shows the whole main screen:
  - the key bar's last line (row 24, "F9=Tree F10=Drive ... F10=Move") in full and the bottom frame,
  - the pane list read: the pane header shows "{ 3,501 Files }", the first and the eleventh
    entry stand on rows 8 and 18,
  - the "Reading directory information" message gone.
The key bar alone is no end test: it arrives with the "Reading directory information" frame,
before the directory is read. The moment the key bar's last line first arrived is printed too.

The anchor is `ls -l` of the same directory, started the same way in the same kind of
pseudo-terminal; its clock stops when its output is complete (end of file on the terminal after
it has ended). Each round runs both, the order alternating, after one warm-up of each.

Usage: python3 bench/pty_startup.py BUILD_DIR [--rounds N] [--scratch DIR] [--term TERM]
The directory is made in a scratch directory under /var/tmp (removed afterwards unless given)."""
import argparse
import os
import random
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kelpo_pty as kp  # noqa: E402

FILES = 3501


def make_fixture(root):
    d = os.path.join(root, "START")
    if os.path.isdir(d) and len(os.listdir(d)) == FILES:
        return d
    os.makedirs(d, exist_ok=True)
    rnd = random.Random(3501)
    data = os.urandom(4000)
    for i in range(FILES):
        with open(os.path.join(d, "F%04d.DAT" % i), "wb") as f:
            f.write(data[:rnd.randint(100, 4000)])
    os.sync()
    return d


def full_main_screen(s):
    return (kp.main_screen_ready(s)
            and s.line(25).startswith("\u255a") and s.line(25).endswith("\u255d")
            and not s.contains("Reading directory information")
            and "{ 3,501 Files }" in s.line(7)
            and "F0000.DAT" in s.line(8) and "F0010.DAT" in s.line(18))


def run_kelpo(program, d, term):
    p = kp.Program([program], d, kp.program_env(term, d))
    try:
        # Reading only, until the key bar's last line has gone by and then nothing came for 0.3 s;
        # the screen is worked out afterwards so that emulating it costs the clock nothing.
        p.collect(0.3, 20, stop=lambda b: b"F10=Move" in b)
        done = kp.replay(p.log, full_main_screen)
        while done is None and not p.eof and time.perf_counter() - p.started < 20:
            p.collect(0.3, 20 - (time.perf_counter() - p.started))
            done = kp.replay(p.log, full_main_screen)
        if done is None:
            raise RuntimeError("the full main screen never showed; the screen:\n" + p.screen.text())
        bar = kp.replay(p.log, kp.main_screen_ready)
        return done[1] - p.started, bar[1] - p.started
    finally:
        p.quit()


def run_ls(d, term):
    env = kp.program_env(term, d)
    p = kp.Program(["/bin/ls", "-l"], d, env)
    end = p.read_to_end(20)
    p.close()
    if p.status != 0 or sum(len(c) for _, c in p.log) < FILES * 20:
        raise RuntimeError("ls -l failed")
    return end - p.started


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("build", help="build directory holding kelpo")
    ap.add_argument("--rounds", type=int, default=20)
    ap.add_argument("--scratch", help="directory for the test data (kept)")
    ap.add_argument("--term", default="xterm-256color")
    a = ap.parse_args()
    program = kp.program_path(a.build)
    root, remove = kp.scratch_dir(a.scratch, "kelpo-pty-startup.")
    try:
        d = make_fixture(root)
        run_ls(d, a.term)
        run_kelpo(program, d, a.term)
        k, bar, ls = [], [], []
        for i in range(a.rounds):
            if i % 2:
                t, b = run_kelpo(program, d, a.term)
                ls.append(run_ls(d, a.term))
            else:
                ls.append(run_ls(d, a.term))
                t, b = run_kelpo(program, d, a.term)
            k.append(t)
            bar.append(b)
        print("== start-up in a pseudo-terminal of 80 x 25, TERM=%s, a directory of %d files" % (a.term, FILES))
        kp.report_times("start-up to the full main screen", k, ls, "ls -l")
        m, lo, hi = kp.summary(bar)
        print("  (the key bar's last line first arrived after: median %s, min %s, max %s -- before the list)"
              % (kp.fmt_ms(m), kp.fmt_ms(lo), kp.fmt_ms(hi)))
    finally:
        if remove:
            kp.remove_tree(root)
    return 0


if __name__ == "__main__":
    sys.exit(main())
