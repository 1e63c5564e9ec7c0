#!/usr/bin/env python3
"""zelvane-train's progress line on a terminal, seen through a pseudo-terminal.

The progress line shows on standard error only when that is a terminal, and
it is erased before every line of output and at the end: the screen a
finished run leaves holds its lines and nothing else. --quiet writes no
progress at all, and with standard output in a pipe the lines there are the
same bytes as without a terminal.
    trainer_progress.py <zelvane-train>
"""
import os
import re
import subprocess
import sys

train = sys.argv[1]
failures = []


def check(ok, what, detail=""):
    print(("ok: " if ok else "FAIL: ") + what + ("" if ok else ": " + detail))
    if not ok:
        failures.append(what)


def run_on_terminal(args, stdout_pipe=False):
    """Runs the trainer with standard error (and output, unless piped) on a
    pseudo-terminal; returns what the terminal got, what the pipe got and
    the exit status. Reads until the program has closed the terminal."""
    master, slave = os.openpty()
    process = subprocess.Popen([train] + args, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE if stdout_pipe else slave, stderr=slave)
    os.close(slave)
    terminal = b""
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:  # EIO: every writer has closed the terminal
            break
        if not chunk:
            break
        terminal += chunk
    piped = process.stdout.read() if stdout_pipe else b""
    status = process.wait()
    os.close(master)
    return terminal, piped, status


def screen(data):
    """The text a terminal shows after `data`: carriage return, line feed and
    "erase to the end of the line" are all the trainer uses."""
    rows = [""]
    column = 0
    i = 0
    text = data.decode()
    while i < len(text):
        if text.startswith("\033[K", i):
            rows[-1] = rows[-1][:column]
            i += 3
            continue
        c = text[i]
        if c == "\r":
            column = 0
        elif c == "\n":
            rows.append("")
            column = 0
        elif c == "\033":
            failures.append("an escape sequence other than erase: %r" % text[i:i + 8])
        else:
            row = rows[-1].ljust(column)
            rows[-1] = row[:column] + c + row[column + 1:]
            column += 1
        i += 1
    return "\n".join(rows)


cases = [
    ["--seed", "3", "--generations", "4"],
    ["--seeds", "1-4", "--generations", "2", "--jobs", "2"],
]
for args in cases:
    name = " ".join(args)
    plain = subprocess.run([train] + args, capture_output=True, check=True)
    check(plain.stderr == b"", name + ": nothing on standard error without a terminal")
    lines = plain.stdout.decode()

    terminal, _, status = run_on_terminal(args)
    check(status == 0, name + ": exit status %d on a terminal" % status)
    check(re.search(rb"\r\033\[K\d+ of \d+ generations", terminal) is not None,
          name + ": a progress line was drawn", repr(terminal[:80]))
    shown = screen(terminal)
    check(shown == lines, name + ": the screen holds only the lines", "\n%s--- expected ---\n%s" % (shown, lines))

    terminal, _, status = run_on_terminal(args + ["--quiet"])
    check(status == 0 and terminal == lines.replace("\n", "\r\n").encode(),
          name + " --quiet: the lines and not a byte more", repr(terminal[:120]))

    terminal, piped, status = run_on_terminal(args, stdout_pipe=True)
    check(status == 0 and piped == plain.stdout, name + ": standard output in a pipe is unchanged")
    check(b"generations" in terminal and screen(terminal) == "",
          name + ": standard error alone on the terminal is left empty", repr(terminal[:120]))

sys.exit(1 if failures else 0)
