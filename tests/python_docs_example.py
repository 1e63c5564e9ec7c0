"""The worked example of docs/python.md, as a reader runs it: in an empty
folder, it draws its figure and prints what the page says it prints.
    python_docs_example.py <docs/python.md>
Needs the zelvane module on PYTHONPATH, pandas and matplotlib."""

import os
import re
import subprocess
import sys
import tempfile


def main():
    page = open(sys.argv[1], encoding="utf-8").read()
    start = page.index("## A worked example")
    example_blocks = re.findall(r"^```(\w*)\n(.*?)^```$", page[start:], flags=re.S | re.M)
    code = next(text for kind, text in example_blocks if kind == "python")
    # The block after the code is what it prints (its last lines).
    printed = next(text for kind, text in example_blocks if kind == "" and "energy.drain" in text)
    for module in ("pandas", "matplotlib"):
        try:
            __import__(module)
        except ImportError:
            print(f"skipped: {module} is not installed")
            return 0
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "example.py"), "w", encoding="utf-8") as file:
            file.write(code)
        # The module's folder as given, wherever the example runs.
        environment = dict(os.environ)
        paths = environment.get("PYTHONPATH", "").split(os.pathsep)
        environment["PYTHONPATH"] = os.pathsep.join(os.path.abspath(path) for path in paths if path)
        done = subprocess.run([sys.executable, "example.py"], cwd=folder, capture_output=True, text=True,
                              env=environment)
        if done.returncode != 0:
            print(done.stdout, done.stderr)
            return 1
        failures = 0
        if os.path.getsize(os.path.join(folder, "python-sweep.png")) == 0:
            print("FAIL: no figure")
            failures += 1
        got = [line.rstrip() for line in done.stdout.splitlines()]
        expected = [line.rstrip() for line in printed.splitlines()]
        if got[-len(expected):] != expected:
            print("FAIL: the example printed\n" + "\n".join(got) + "\nwhere the page says\n" + "\n".join(expected))
            failures += 1
        if failures == 0:
            print("ok: the example draws its figure and prints what the page says")
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
