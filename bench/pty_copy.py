#!/usr/bin/env python3
"""Copies through F5 in the real program, beside cp, as a user waits for them.

kelpo runs in a pseudo-terminal of 80 x 25 (TERM=xterm-256color, LANG=C.UTF-8,
KELPO_DRIVES=C=<fixture root>, run in the root, whose entries are DST and SRC), driven with the
keys a terminal sends. Three figures:

  a  3,500 small files (100-4,000 bytes) in one directory, one F5    beside  cp -a SRC/. DST
  b  one file of 1 GiB, one F5                                       beside  cp SRC/BIG.BIN DST/
  c  20,000 files in 200 directories, one F5 per directory          beside  cp -a SRC/. DST
     (report only). Two kelpo figures: the F5 runs alone, summed over the 200 directories, and the
     whole walk: those runs plus, for each directory, the time from writing the keys that take
     both panes back up (Ctrl-PgUp, Enter), into the next directory (PgDn/Down, Enter) and mark
     its files (Shift-F9) to the arrival of the screen that shows it all done. The script's own
     time between a screen and its next keys (the program waits for keys then) is left out.
     The 200 empty destination directories are made before the clock starts (the program has no
     key that makes a directory; cp -a makes them within its time, some milliseconds).

Before each program round the destination is emptied (removed and made anew, as for cp), the
data is written back (sync) and a fresh kelpo is started; pane 2 is moved into DST and pane 1
into SRC, where Shift-F9 marks every file C. None of this is timed. The clock starts as F5 is
written to the terminal and stops at the arrival of the first chunk of output after which the
emulated screen (kelpo_pty.Screen) shows the run finished -- the statistics column reads
"Copies      0", the progress window is gone and the key bar no longer picks out F5 (the run
draws the plain key bar last, after reading both panes again) -- provided the destination then
holds every file with every byte (file count and total size). The destination is checked right
after that moment; should it not be complete yet, it is polled and the clock stops when it is
(the number of such rounds is printed; it should be 0). cp's clock runs from before its start to
its exit. Neither side is fsync'ed: "on disk" means in the file system, as cp leaves it.

Each round runs cp and kelpo on the same warm data, the order alternating from round to round,
after one untimed warm-up of each.

Usage: python3 bench/pty_copy.py BUILD_DIR [--only a,b,c] [--rounds N] [--scratch DIR]
The scratch directory (default: a new one under /var/tmp, removed afterwards) needs about
1.2 GiB of data plus the copies; a given one is kept and its data made only once."""
import argparse
import os
import random
import re
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kelpo_pty as kp  # noqa: E402

SMALL_FILES = 3500
TREE_DIRS, TREE_FILES = 200, 100
BIG = 1 << 30
DEFAULT_ROUNDS = {"a": 10, "b": 5, "c": 3}


# --- test data

def make_small(root):
    src = os.path.join(root, "SRC")
    if os.path.isdir(src) and len(os.listdir(src)) == SMALL_FILES:
        return
    os.makedirs(src, exist_ok=True)
    rnd = random.Random(3500)
    data = os.urandom(4000)
    for i in range(SMALL_FILES):
        with open(os.path.join(src, "F%04d.DAT" % i), "wb") as f:
            f.write(data[:rnd.randint(100, 4000)])


def make_big(root):
    src = os.path.join(root, "SRC")
    path = os.path.join(src, "BIG.BIN")
    if os.path.isfile(path) and os.path.getsize(path) == BIG:
        return
    os.makedirs(src, exist_ok=True)
    with open(path + ".part", "wb") as f:
        for _ in range(BIG >> 20):
            f.write(os.urandom(1 << 20))
    os.rename(path + ".part", path)


def make_tree(root):
    src = os.path.join(root, "SRC")
    last = os.path.join(src, "D%03d" % (TREE_DIRS - 1))
    if os.path.isdir(last) and len(os.listdir(last)) == TREE_FILES:
        return
    data = os.urandom(4200)
    for d in range(TREE_DIRS):
        path = os.path.join(src, "D%03d" % d)
        os.makedirs(path, exist_ok=True)
        for f in range(TREE_FILES):
            with open(os.path.join(path, "F%03d.DAT" % f), "wb") as out:
                out.write(data[:(f * 37 + d * 11) % 4000 + 100])


def reset_destination(root, subdirs=()):
    dst = os.path.join(root, "DST")
    kp.remove_tree(dst)
    os.mkdir(dst)
    for name in subdirs:
        os.mkdir(os.path.join(dst, name))
    os.sync()


# --- what the screen shows

def stat_count(screen, label):
    """The figure beside `label` in the statistics column, or None."""
    for r in range(16, 21):
        line = screen.line(r)
        i = line.find(label)
        if i >= 0:
            m = re.match(r"\s*([\d,]+)", line[i + len(label):])
            return int(m.group(1).replace(",", "")) if m else None
    return None


def run_finished(screen):
    return (stat_count(screen, "Copies") == 0 and not screen.contains("Copying / Moving")
            and kp.key_bar_plain(screen) and kp.main_screen_ready(screen))


def nav_keys(index):
    """Keys that take the cursor from the first entry (row 8) to entry `index`: PgDn moves
    29 - row entries (the list scrolls a line per step, the cursor ends on row 18), Down one."""
    keys, at, row = [], 0, 8
    while index - at >= 29 - row:
        keys.append(kp.PGDN)
        at += 29 - row
        row = 18
    keys += [kp.DOWN] * (index - at)
    return keys


class Kelpo:
    """A fresh program in the fixture root, its panes on DST (pane 2) and SRC (pane 1)."""

    def __init__(self, program, root, src_check):
        self.p = kp.Program([program], root, kp.program_env("xterm-256color", root))
        p = self.p
        p.wait(lambda s: kp.main_screen_ready(s) and "DST" in s.line(8) and "SRC" in s.line(9)
               and not s.contains("Reading directory"), 20, "the root listing")
        p.send(kp.F6)
        p.wait(lambda s: s.line(6).startswith("\u2551\u25baPath 2"), 10, "Path 2 active")
        p.send(kp.ENTER)
        p.wait_text("Path 2 = C:\\DST", 20)
        p.send(kp.F6)
        p.wait(lambda s: s.line(5).startswith("\u2551\u25baPath 1"), 10, "Path 1 active")
        p.send(kp.DOWN)
        p.wait(lambda s: s.line(9).startswith("\u25ba"), 10, "the cursor on SRC")
        p.send(kp.ENTER)
        p.wait(lambda s: s.contains("Path 1 = C:\\SRC ") and src_check(s), 30, "SRC in pane 1")

    def mark_all(self, count):
        self.p.send(kp.SHIFT_F9)
        self.p.wait(lambda s: stat_count(s, "Copies") == count, 30, "%d copies marked" % count)

    def settle(self):
        self.p.collect(0.2, 2)

    def f5(self, destination, expected, timeout):
        """Runs the marks; returns (seconds from F5 to finished and complete, whether the
        destination had to be waited for after the screen showed the end, the moment of the end)."""
        start = time.perf_counter()
        self.p.send(kp.F5)
        end = self.p.wait(run_finished, timeout, "the end of the run")
        late = False
        while kp.file_census(destination) != expected:
            late = True
            if time.perf_counter() - start > timeout:
                raise RuntimeError("the destination never became complete: %s" % (kp.file_census(destination),))
            time.sleep(0.005)
            end = time.perf_counter()
        return end - start, late, end

    def quit(self):
        self.p.quit()


def timed(cmd, destination, expected, recursive=False):
    start = time.perf_counter()
    subprocess.run(cmd, check=True)
    t = time.perf_counter() - start
    got = kp.file_census(destination, recursive)
    if got != expected:
        raise RuntimeError("%s left %s, expected %s" % (cmd, got, expected))
    return t


# --- the figures

def flat_figure(program, root, rounds, name, anchor_name, anchor_cmd, files, src_check, timeout):
    src, dst = os.path.join(root, "SRC"), os.path.join(root, "DST")
    expected = kp.file_census(src)
    k, c, late = [], [], 0

    def kelpo_round():
        reset_destination(root)
        kel = Kelpo(program, root, src_check)
        try:
            kel.mark_all(files)
            kel.settle()
            t, was_late, _ = kel.f5(dst, expected, timeout)
        finally:
            kel.quit()
        return t, was_late

    def anchor_round():
        reset_destination(root)
        return timed(anchor_cmd, dst, expected)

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
    reset_destination(root)
    kp.report_times(name, k, c, anchor_name)
    print("  the destination was still incomplete when the screen showed the end: %d of %d rounds" % (late, rounds))


def tree_figure(program, root, rounds):
    src, dst = os.path.join(root, "SRC"), os.path.join(root, "DST")
    names = ["D%03d" % d for d in range(TREE_DIRS)]
    expected = {n: kp.file_census(os.path.join(src, n)) for n in names}
    everything = kp.file_census(src, True)
    runs, walks, c, late = [], [], [], 0

    def kelpo_round():
        reset_destination(root, names)
        kel = Kelpo(program, root, lambda s: "D009" in s.line(18))
        p = kel.p
        run_sum, nav_sum, was_late = 0.0, 0.0, 0
        try:
            kel.settle()
            for k, n in enumerate(names):
                back = [kp.CTRL_PGUP, kp.ENTER, kp.F6, kp.CTRL_PGUP, kp.ENTER, kp.F6] if k else []
                keys = back + nav_keys(k + 1) + [kp.ENTER, kp.SHIFT_F9, kp.F6] + nav_keys(k + 1) + [kp.ENTER, kp.F6]
                sent = time.perf_counter()
                p.send(*keys)
                ready = p.wait(lambda s: s.contains("Path 1 = C:\\SRC\\%s " % n)
                               and s.contains("Path 2 = C:\\DST\\%s " % n)
                               and s.line(5).startswith("\u2551\u25baPath 1") and stat_count(s, "Copies") == TREE_FILES,
                               30, "both panes in %s with its files marked" % n)
                nav_sum += ready - sent
                t, l, _ = kel.f5(os.path.join(dst, n), expected[n], 60)
                run_sum += t
                was_late += l
            walk = run_sum + nav_sum
        finally:
            kel.quit()
        return run_sum, walk, was_late

    def anchor_round():
        reset_destination(root)
        return timed(["cp", "-a", src + "/.", dst], dst, everything, recursive=True)

    anchor_round()
    kelpo_round()
    for i in range(rounds):
        if i % 2:
            r = kelpo_round()
            c.append(anchor_round())
        else:
            c.append(anchor_round())
            r = kelpo_round()
        runs.append(r[0])
        walks.append(r[1])
        late += r[2]
    reset_destination(root)
    kp.report_times("c  20,000 files in 200 directories, the 200 F5 runs alone (report only)", runs, c, "cp -a")
    kp.report_times("c  20,000 files in 200 directories, the whole walk with its keys (report only)", walks, c, "cp -a")
    print("  runs whose destination was still incomplete when the screen showed the end: %d of %d"
          % (late, rounds * TREE_DIRS))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("build", help="build directory holding kelpo")
    ap.add_argument("--only", default="a,b,c", help="figures to run: a, b, c (comma-separated)")
    ap.add_argument("--rounds", type=int, help="rounds of every figure (default a 10, b 5, c 3)")
    ap.add_argument("--scratch", help="directory for the test data (kept)")
    a = ap.parse_args()
    program = kp.program_path(a.build)
    scratch, remove = kp.scratch_dir(a.scratch, "kelpo-pty-copy.")
    only = a.only.split(",")
    rounds = {f: a.rounds or DEFAULT_ROUNDS[f] for f in "abc"}
    try:
        print("== copies through F5 in a pseudo-terminal of 80 x 25 (TERM=xterm-256color), scratch %s" % scratch)
        sys.stdout.flush()
        if "a" in only:
            root = os.path.join(scratch, "SMALL")
            make_small(root)
            flat_figure(program, root, rounds["a"], "a  3,500 small files in one directory, one F5", "cp -a",
                        ["cp", "-a", os.path.join(root, "SRC") + "/.", os.path.join(root, "DST")], SMALL_FILES,
                        lambda s: "{ 3,500 Files }" in s.line(7), 120)
        if "b" in only:
            root = os.path.join(scratch, "BIG")
            make_big(root)
            flat_figure(program, root, rounds["b"], "b  one file of 1 GiB, one F5", "cp",
                        ["cp", os.path.join(root, "SRC", "BIG.BIN"), os.path.join(root, "DST") + "/"], 1,
                        lambda s: "BIG.BIN" in s.line(9), 300)
        if "c" in only:
            root = os.path.join(scratch, "TREE")
            make_tree(root)
            tree_figure(program, root, rounds["c"])
    finally:
        if remove:
            kp.remove_tree(scratch)
    return 0


if __name__ == "__main__":
    sys.exit(main())
