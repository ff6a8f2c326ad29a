#!/usr/bin/env python3
"""Checks the terminal emulator of the pseudo-terminal benchmarks (kelpo_pty.Screen) against tmux.

kelpo is driven through a session like the copy benchmark's (start, both panes moved, the list
scrolled, Shift-F9, an F5 run of 1,500 files with its progress window, the end) and its output is
logged. Prefixes of the log, cut at points through the session, are then shown by tmux (cat in
a raw pane of 80 x 25) and by kelpo_pty.Screen; their text must agree row by row. Run it after a
change to the program's drawing or to the emulator; it needs tmux. Exit status 1 on a difference.

Usage: python3 bench/pty_screen_check.py BUILD_DIR [--terms T,T]"""
import argparse
import os
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kelpo_pty as kp  # noqa: E402
import pty_copy as pc  # noqa: E402

FILES = 1500


def session_log(program, root, term):
    pc.reset_destination(root)
    p = kp.Program([program], root, kp.program_env(term, root))
    try:
        p.wait(lambda s: kp.main_screen_ready(s) and "SRC" in s.line(9) and not s.contains("Reading directory"), 20)
        p.send(kp.F6)
        p.collect(0.1, 2)
        p.send(kp.ENTER)
        p.wait_text("Path 2 = C:\\DST")
        p.send(kp.F6)
        p.collect(0.1, 2)
        p.send(kp.DOWN)
        p.collect(0.1, 2)
        p.send(kp.ENTER)
        p.wait_text("Path 1 = C:\\SRC ")
        p.send(kp.SHIFT_F9)
        p.wait(lambda s: pc.stat_count(s, "Copies") == FILES)
        p.send(*[kp.DOWN] * 30 + [kp.PGDN] * 3)
        p.collect(0.2, 5)
        p.send(kp.F5)
        p.wait(pc.run_finished, 60)
        p.collect(0.2, 2)
        return list(p.log)
    finally:
        p.quit()


def tmux_screen(data, scratch):
    path = os.path.join(scratch, "bytes")
    done = os.path.join(scratch, "done")
    with open(path, "wb") as f:
        f.write(data)
    sock = "kelpo-screen-check-%d" % os.getpid()
    tmux = ["tmux", "-L", sock]
    try:
        subprocess.run(tmux + ["-f", "/dev/null", "new-session", "-d", "-s", "c", "-x", "80", "-y", "25",
                               "stty raw -echo; cat %s; touch %s; sleep 60" % (path, done)], check=True)
        subprocess.run(tmux + ["set-option", "-t", "c", "status", "off"], stdout=subprocess.DEVNULL, check=True)
        for _ in range(200):
            if os.path.exists(done):
                break
            time.sleep(0.02)
        time.sleep(0.2)
        out = subprocess.run(tmux + ["capture-pane", "-p", "-t", "c"], capture_output=True, text=True, check=True)
        return [line.rstrip() for line in out.stdout.split("\n")[:25]]
    finally:
        subprocess.run(tmux + ["kill-server"], stderr=subprocess.DEVNULL)
        if os.path.exists(done):
            os.unlink(done)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("build", help="build directory holding kelpo")
    ap.add_argument("--terms", default="xterm-256color,tmux-256color")
    a = ap.parse_args()
    if not shutil.which("tmux"):
        sys.exit("tmux is needed")
    program = kp.program_path(a.build)
    scratch, _ = kp.scratch_dir(None, "kelpo-screen-check.")
    bad = 0
    try:
        root = os.path.join(scratch, "ROOT")
        os.makedirs(os.path.join(root, "SRC"))
        for i in range(FILES):
            with open(os.path.join(root, "SRC", "F%04d.DAT" % i), "wb") as f:
                f.write(b"k" * (i * 13 % 4000 + 100))
        for term in a.terms.split(","):
            log = session_log(program, root, term)
            cuts = {max(1, int(len(log) * f)) for f in (0.05, 0.2, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 0.95, 1.0)}
            # and some points with the progress window open
            s = kp.Screen()
            during = []
            for i, (_, data) in enumerate(log):
                s.feed(data)
                if s.contains("Copying / Moving"):
                    during.append(i + 1)
            cuts = sorted(cuts | set(during[::max(1, len(during) // 3)]))
            for cut in cuts:
                data = b"".join(c for _, c in log[:cut])
                s = kp.Screen()
                s.feed(data)
                mine = [s.line(r).rstrip() for r in range(1, 26)]
                theirs = tmux_screen(data, scratch)
                diff = [r + 1 for r in range(25) if mine[r] != theirs[r]]
                print("%s: %d of %d chunks%s: %s" % (term, cut, len(log), " (the run)" if cut in during else "",
                                                     "same" if not diff else "rows %s differ" % diff))
                for r in diff[:3]:
                    print("  Screen %r\n  tmux   %r" % (mine[r - 1], theirs[r - 1]))
                bad += bool(diff)
    finally:
        kp.remove_tree(scratch)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
