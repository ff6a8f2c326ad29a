#!/usr/bin/env python3
"""The directory tree in the real program, beside the commands a user would run instead.

kelpo runs in a pseudo-terminal of 80 x 25 as in bench/pty_copy.py (kelpo_pty.Program, its
screen emulation and clock rules). Two figures, side by side in one run:

  t  building and drawing the tree of a directory of 2,000 subdirectories and 20,000 files
     (20 directories of 99 subdirectories each, 10 files in each of the 2,000): F9 in a fresh
     program whose pane 1 shows that directory, until the screen shows the tree window with the
     root's totals ("2,001 dirs"), its 18 rows and its key legend        beside  find DIR -type d | wc -l
  d  copying 20,000 files in 200 directories (the tree of bench/copy_bench.sh) with one
     directory mark C and one F5, the confirmation view answered with F5 as soon as it shows,
     until the run is finished on the screen and the destination holds every file
                                                                          beside  cp -a SRC/SRC DST/

For t the program is started anew for every round (a second F9 would show the kept tree); the
start and the wait for the main screen are not timed. The clock starts as F9 is written and
stops at the arrival of the chunk after which the screen shows the finished tree window.
For d the clock starts as the first F5 is written and stops as in pty_copy.py (the screen shows
the run finished and the destination is complete); the script's own time between the arrival of
the tree view and its writing of the second F5 is taken out. find and cp are timed from before
their start to their exit (find through sh, as typed). Every figure alternates the order of the
two from round to round, after one untimed warm-up of each, all on warm data.

The ratio printed is anchor time / kelpo time (above 1: kelpo is faster).

Usage: python3 bench/pty_tree.py BUILD_DIR [--only t,d] [--rounds N] [--scratch DIR]"""
import argparse
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kelpo_pty as kp  # noqa: E402
import pty_copy as pc  # noqa: E402

WIDE_TOP, WIDE_SUB, WIDE_FILES = 20, 99, 10
DEFAULT_ROUNDS = {"t": 10, "d": 5}


def make_wide(root):
    last = os.path.join(root, "G%02d" % (WIDE_TOP - 1), "S%02d" % (WIDE_SUB - 1))
    if os.path.isdir(last) and len(os.listdir(last)) == WIDE_FILES:
        return
    data = os.urandom(2000)
    for g in range(WIDE_TOP):
        top = os.path.join(root, "G%02d" % g)
        for s in range(WIDE_SUB + 1):
            d = top if s == WIDE_SUB else os.path.join(top, "S%02d" % s)
            os.makedirs(d, exist_ok=True)
            for f in range(WIDE_FILES):
                with open(os.path.join(d, "F%02d.DAT" % f), "wb") as out:
                    out.write(data[:(g * 7 + s * 13 + f * 31) % 1900 + 50])


def tree_shown(screen):
    return (screen.line(4).find("Directory tree for - C:\\ ") >= 0 and "2,001 dirs" in screen.line(5)
            and "F3=Goto Directory" in screen.line(23) and screen.line(22)[2:8].strip() != "")


def tree_figure(program, root, rounds):
    dirs = 1 + WIDE_TOP * (WIDE_SUB + 1)
    k, c = [], []

    def kelpo_round():
        p = kp.Program([program], root, kp.program_env("xterm-256color", root))
        try:
            p.wait(lambda s: kp.main_screen_ready(s) and "G00" in s.line(8) and not s.contains("Reading directory"),
                   20, "the root listing")
            p.collect(0.2, 2)
            start = time.perf_counter()
            p.send(b"\x1b[20~")  # F9
            end = p.wait(tree_shown, 60, "the tree window")
            p.send(kp.ESC)
            p.wait(kp.main_screen_ready, 10, "the main screen again")
        finally:
            p.quit()
        return end - start

    def anchor_round():
        start = time.perf_counter()
        out = subprocess.run(["sh", "-c", "find '%s' -type d | wc -l" % root], check=True, capture_output=True,
                             text=True).stdout
        t = time.perf_counter() - start
        if int(out.strip()) != dirs:
            raise RuntimeError("find counted %s directories, expected %d" % (out.strip(), dirs))
        return t

    anchor_round()
    kelpo_round()
    for i in range(rounds):
        if i % 2:
            k.append(kelpo_round())
            c.append(anchor_round())
        else:
            c.append(anchor_round())
            k.append(kelpo_round())
    kp.report_times("t  the tree of 2,000 directories and 20,000 files, F9 to the drawn tree", k, c, "find")


def copy_figure(program, root, rounds):
    src, dst = os.path.join(root, "SRC"), os.path.join(root, "DST")
    tree = os.path.join(src, "SRC")  # the marked directory (made by pty_copy.make_tree)
    expected = kp.file_census(tree, True)
    k, c, late = [], [], 0

    def view_shown(s):
        return "F5=Process Active Nodes" in s.line(23) and "202 dirs" in s.line(5)

    def kelpo_round():
        pc.reset_destination(root)
        kel = pc.Kelpo(program, root, lambda s: "SRC" in s.line(9))
        p = kel.p
        try:
            p.send(kp.DOWN)
            p.wait(lambda s: s.line(9).startswith("\u25ba"), 10, "the cursor on the tree")
            p.send(b"c")
            p.wait(lambda s: " C SRC " in s.line(9), 10, "the tree marked C")
            kel.settle()
            start = time.perf_counter()
            p.send(kp.F5)
            shown = p.wait(view_shown, 60, "the tree view")
            answered = time.perf_counter()
            p.send(kp.F5)
            end = p.wait(pc.run_finished, 300, "the end of the run")
            was_late = False
            while kp.file_census(os.path.join(dst, "SRC"), True) != expected:
                was_late = True
                if time.perf_counter() - start > 300:
                    raise RuntimeError("the destination never became complete")
                time.sleep(0.005)
                end = time.perf_counter()
        finally:
            kel.quit()
        return end - start - (answered - shown), was_late

    def anchor_round():
        pc.reset_destination(root)
        return pc.timed(["cp", "-a", tree, dst + "/"], os.path.join(dst, "SRC"), expected, recursive=True)

    anchor_round()
    kelpo_round()
    for i in range(rounds):
        if i % 2:
            t, was_late = kelpo_round()
            c.append(anchor_round())
        else:
            c.append(anchor_round())
            t, was_late = kelpo_round()
        k.append(t)
        late += was_late
    pc.reset_destination(root)
    kp.report_times("d  20,000 files in 200 directories, one directory mark C and one F5", k, c, "cp -a")
    print("  the destination was still incomplete when the screen showed the end: %d of %d rounds" % (late, rounds))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("build", help="build directory holding kelpo")
    ap.add_argument("--only", default="t,d", help="figures to run: t, d (comma-separated)")
    ap.add_argument("--rounds", type=int, help="rounds of every figure (default t 10, d 5)")
    ap.add_argument("--scratch", help="directory for the test data (kept)")
    a = ap.parse_args()
    program = kp.program_path(a.build)
    scratch, remove = kp.scratch_dir(a.scratch, "kelpo-pty-tree.")
    only = a.only.split(",")
    rounds = {f: a.rounds or DEFAULT_ROUNDS[f] for f in "td"}
    try:
        print("== the directory tree in a pseudo-terminal of 80 x 25 (TERM=xterm-256color), scratch %s" % scratch)
        sys.stdout.flush()
        if "t" in only:
            root = os.path.join(scratch, "WIDE")
            make_wide(root)
            tree_figure(program, root, rounds["t"])
        if "d" in only:
            root = os.path.join(scratch, "COPY")
            pc.make_tree(os.path.join(root, "SRC"))
            copy_figure(program, root, rounds["d"])
    finally:
        if remove:
            kp.remove_tree(scratch)
    return 0


if __name__ == "__main__":
    sys.exit(main())
