"""What the module's tests share: the module itself (the tests are skipped,
saying why, when it is not built), and the trainer to hold it to."""

import os
import subprocess

import pytest

numpy = pytest.importorskip("numpy", reason="numpy is not installed (python3-numpy)")
zelvane = pytest.importorskip(
    "zelvane", reason="the zelvane module is not built (ZELVANE_PYTHON=OFF, or no pybind11): nothing to test"
)


def trainer_path():
    path = os.environ.get("ZELVANE_TRAIN", "")
    if not path or not os.access(path, os.X_OK):
        pytest.skip("ZELVANE_TRAIN does not name the built zelvane-train")
    return path


def keep_speed_flag():
    """The trainer's flag for keeping the speed, by what its help names."""
    help_text = subprocess.run([trainer_path(), "--help"], capture_output=True, text=True).stdout
    return "--keep-speed" if "--keep-speed" in help_text else "--hold-key"


def run_trainer(*arguments, check=True):
    done = subprocess.run([trainer_path(), *arguments], capture_output=True, text=True)
    if check:
        assert done.returncode == 0, done.stderr
    return done


def formatted(lines):
    """Lines of (generation, average, best) as the trainer prints them."""
    return [f"{generation} {average:.9g} {best:.9g}" for generation, average, best in lines]
