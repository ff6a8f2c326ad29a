#!/usr/bin/env python3
"""Start-up to the first full main screen: runs kelpo in a pseudo-terminal of 80 x 25 and times
from the start of the process until the function-key bar (the last part of the main screen) and
the clock have arrived; then ends it through the quit question. Prints min / median / max."""
import os, pty, select, statistics, struct, sys, tempfile, time, fcntl, termios

def one_run(program, cwd):
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(cwd)
        os.environ["TERM"] = "xterm-256color"
        os.environ["KELPO_DRIVES"] = "C=" + cwd
        os.execv(program, [program])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    start = time.monotonic()
    seen = b""
    elapsed = None
    while time.monotonic() - start < 5:
        r, _, _ = select.select([fd], [], [], 0.5)
        if not r:
            continue
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        seen += chunk
        if elapsed is None and b"Move" in seen and b"Dir Space" in seen:
            elapsed = time.monotonic() - start
            break
    os.write(fd, b"\x1b")
    time.sleep(0.15)
    os.write(fd, b"y")
    deadline = time.monotonic() + 3
    while time.monotonic() < deadline:
        r, _, _ = select.select([fd], [], [], 0.1)
        if r:
            try:
                if not os.read(fd, 65536):
                    break
            except OSError:
                break
    try:
        os.waitpid(pid, 0)
    except ChildProcessError:
        pass
    os.close(fd)
    return elapsed

def main():
    program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/kelpo")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    with tempfile.TemporaryDirectory() as d:
        for i in range(40):
            open(os.path.join(d, "FILE%02d.TXT" % i), "w").write("x" * i)
        times = [one_run(program, d) for _ in range(runs)]
    ok = [t * 1000 for t in times if t is not None]
    if not ok:
        print("start-up: main screen never arrived")
        return 1
    print("start-up to first full main screen over %d runs: min %.1f ms, median %.1f ms, max %.1f ms"
          % (len(ok), min(ok), statistics.median(ok), max(ok)))
    return 0

if __name__ == "__main__":
    sys.exit(main())
