#!/usr/bin/env python3
"""Bytes the real program sends to its terminal, counted at the pseudo-terminal.

kelpo runs in a pseudo-terminal of 80 x 25 (LANG=C.UTF-8, KELPO_DRIVES=C=<fixture>, run in the
fixture: a root with DST, SRC and twelve files), once with TERM=xterm-256color and once with
TERM=tmux-256color (the terminfo entry alone: no tmux runs). Figures, per round of a fresh program:

  start, to full screen   every byte from the start until the first chunk after which the
                          emulated screen (kelpo_pty.Screen) shows the whole main screen
  start, until quiet      every byte from the start until nothing came for 0.3 s
  resize to 100 x 30      SIGWINCH through the terminal's size (TIOCSWINSZ): every byte until quiet
  resize back to 80 x 25  the same, back to the real size
  cursor down             one Down in pane mode (the cursor moves one entry, no scrolling)
  Ctrl-L                  the repaint it asks for; "not available" when what comes back does not
                          restore a screen whose every cell was spoilt beforehand

The clock display changes once a second; every action but the start is taken just after a change
of the clock has arrived, so that none falls into the count. The ratio printed is the goal over
the program's median: above 1 is under the goal. The goals are those of the in-process
cause-finder (terminal_bench.cpp: about 6 KB for a full screen, 100 bytes for one cursor move),
but for Ctrl-L, whose goal is the peer's: a full repaint of the same screen in 4,024-4,068 bytes,
so at most 4,100. The closing lines put the Ctrl-L figures of all terminals side by side.

Usage: python3 bench/pty_terminal_bytes.py BUILD_DIR [--rounds N] [--scratch DIR] [--terms T,T]"""
import argparse
import fcntl
import os
import signal
import statistics
import struct
import sys
import termios
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kelpo_pty as kp  # noqa: E402

PEER_CTRL_L = "4,024-4,068"
GOALS = {"start, to full screen": 6000, "start, until quiet": 6000, "cursor down": 100, "Ctrl-L": 4100,
         "resize to 100 x 30": 6000, "resize back to 80 x 25": 6000, "cursor down, after the resizes": 100,
         "one second idle, after the resizes": None}
FIGURES = list(GOALS)
QUIET = 0.3


def make_fixture(root):
    for d in ("DST", "SRC"):
        os.makedirs(os.path.join(root, d), exist_ok=True)
    for i in range(12):
        with open(os.path.join(root, "FILE%02d.TXT" % i), "wb") as f:
            f.write(b"x" * (i * 100 + 1))
    return root


def ready(s):
    return kp.main_screen_ready(s) and "DST" in s.line(8) and "FILE08.TXT" in s.line(18)


def nbytes(chunks):
    return sum(len(c) for _, c in chunks)


def after_tick(p):
    """Waits until a change of the clock has come (and its tail), so that the next second is free."""
    p.collect(0.02, 1.5, stop=lambda b: True)


def set_size(p, rows, cols):
    fcntl.ioctl(p.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
    p.screen.resize(rows, cols)


def one_round(program, root, term, downs):
    got = {}
    p = kp.Program([program], root, kp.program_env(term, root))
    try:
        start = p.collect(QUIET, 20, stop=lambda b: b"F10=Move" in b)
        done = kp.replay(start, ready)
        if done is None:
            raise RuntimeError("no full main screen:\n" + p.screen.text())
        got["start, to full screen"] = nbytes(start[:done[0] + 1])
        got["start, until quiet"] = nbytes(start)

        moves = []
        for i in range(downs):
            after_tick(p)
            p.send(kp.DOWN)
            moves.append(nbytes(p.collect(0.15, 5)))
            if p.screen.line(9 + i)[0] != "\u25ba":
                raise RuntimeError("the cursor did not move to row %d:\n%s" % (9 + i, p.screen.text()))
        got["cursor down"] = moves

        # Every cell spoilt: only a full repaint brings the main screen back.
        after_tick(p)
        saved = p.screen.spoil("#")
        p.send(kp.CTRL_L)
        n = nbytes(p.collect(QUIET, 5))
        repainted = not p.screen.contains("#") and kp.main_screen_ready(p.screen)
        got["Ctrl-L"] = n if repainted else None
        got["Ctrl-L sent"] = n
        if not repainted:
            p.screen.restore(saved)

        after_tick(p)
        set_size(p, 30, 100)
        got["resize to 100 x 30"] = nbytes(p.collect(QUIET, 5))
        after_tick(p)
        set_size(p, 25, 80)
        got["resize back to 80 x 25"] = nbytes(p.collect(QUIET, 5))
        if not ready(p.screen):
            raise RuntimeError("after the resizes the screen is not the main screen:\n" + p.screen.text())
        after_tick(p)
        p.send(kp.DOWN)
        got["cursor down, after the resizes"] = nbytes(p.collect(0.15, 5))
        got["one second idle, after the resizes"] = nbytes(p.collect(1.0, 1.0))
    finally:
        p.quit()
    return got


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("build", help="build directory holding kelpo")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--downs", type=int, default=3, help="cursor moves measured per round")
    ap.add_argument("--scratch", help="directory for the test data (kept)")
    ap.add_argument("--terms", default="xterm-256color,tmux-256color")
    a = ap.parse_args()
    program = kp.program_path(a.build)
    root, remove = kp.scratch_dir(a.scratch, "kelpo-pty-bytes.")
    try:
        make_fixture(root)
        repaints = []
        for term in a.terms.split(","):
            rounds = [one_round(program, root, term, a.downs) for _ in range(a.rounds)]
            repaints.append((term, [r["Ctrl-L"] for r in rounds]))
            print("== bytes sent to the terminal, TERM=%s, 80 x 25, %d rounds" % (term, a.rounds))
            for name in FIGURES:
                values = []
                for r in rounds:
                    v = r[name]
                    values.extend(v if isinstance(v, list) else [v])
                if any(v is None for v in values):
                    sent = statistics.median(r["Ctrl-L sent"] for r in rounds)
                    print("  %-35s not available (no repaint: the program sent %d bytes, the screen"
                          " stayed spoilt)" % (name, sent))
                    continue
                m, lo, hi = kp.summary(values)
                goal = GOALS[name]
                print("  %-35s median %6d bytes   min %6d   max %6d   %s"
                      % (name, m, lo, hi, "goal %d / kelpo = %.2f" % (goal, goal / m if m else float("inf"))
                         if goal else "(no goal: the clock's second, some 30 bytes, is expected)"))
            sys.stdout.flush()
        print("== full repaint (Ctrl-L), median bytes; the peer's %s, goal <= %d"
              % (PEER_CTRL_L, GOALS["Ctrl-L"]))
        for term, values in repaints:
            if any(v is None for v in values):
                print("  %-20s not available" % term)
                continue
            m, lo, hi = kp.summary(values)
            print("  %-20s %6d (%d-%d)   %s" % (term, m, lo, hi, "within the goal" if m <= GOALS["Ctrl-L"]
                                                  else "over the goal by %d" % (m - GOALS["Ctrl-L"])))
    finally:
        if remove:
            kp.remove_tree(root)
    return 0


if __name__ == "__main__":
    sys.exit(main())
