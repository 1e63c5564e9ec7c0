"""Worlds on Python threads, Ctrl+C during a run, and many worlds made and
dropped."""

import os
import signal
import threading

import numpy
import pytest
import zelvane

from conftest import formatted


def test_two_threads_step_two_worlds_as_each_alone():
    alone = {seed: formatted(zelvane.World(seed=seed).run(3)) for seed in (1, 2)}
    worlds = {seed: zelvane.World(seed=seed) for seed in (1, 2)}
    results = {}
    barrier = threading.Barrier(2)

    def run(seed):
        barrier.wait()
        results[seed] = formatted(worlds[seed].run(3))

    threads = [threading.Thread(target=run, args=(seed,)) for seed in (1, 2)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert results == alone


def test_two_threads_on_one_world_take_turns():
    """Two threads running one world share it step by step, never at once:
    together they end exactly the generations one thread would."""
    expected = formatted(zelvane.World(seed=3).run(4))
    world = zelvane.World(seed=3)
    lines = []
    lock = threading.Lock()

    def run():
        for _ in range(2):
            got = world.run(1)
            with lock:
                lines.extend(got)

    threads = [threading.Thread(target=run) for _ in range(2)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert formatted(sorted(lines)) == expected


def test_ctrl_c_stops_a_run_between_steps():
    """SIGINT from another thread while a long run runs (which that thread
    can only do because the run lets go of the GIL) raises
    KeyboardInterrupt; the world is left whole, between two steps, and goes
    on as a world never stopped."""
    if threading.current_thread() is not threading.main_thread():
        pytest.skip("Python takes signals on its main thread only")
    world = zelvane.World(seed=1)
    for _attempt in range(5):
        started = threading.Event()
        done = threading.Event()

        def interrupt():
            started.wait()
            # Until the run has seen one: a signal that came before the run
            # began raises in Python's own code instead.
            while not done.is_set():
                os.kill(os.getpid(), signal.SIGINT)
                done.wait(0.05)

        sender = threading.Thread(target=interrupt)
        sender.start()
        try:
            started.set()
            world.run(100000)
            pytest.fail("the run ended without KeyboardInterrupt")
        except KeyboardInterrupt:
            pass
        finally:
            done.set()
            sender.join()
        if world.generation_time > 0 or world.generation > 0:
            break
    else:
        pytest.fail("no SIGINT reached the run in five attempts")
    assert world.generation < 100000
    # It steps, saves, and runs on exactly as an uninterrupted world.
    ended = world.generation
    later = world.run(2)
    fresh = formatted(zelvane.World(seed=1).run(ended + 2))
    assert formatted(later) == fresh[-2:]


class Interrupter:
    """Sends SIGINT to this process over and over from another thread, from
    when the call under test begins until it has returned."""

    def __enter__(self):
        self.started = threading.Event()
        self.done = threading.Event()
        self.sender = threading.Thread(target=self.send)
        self.sender.start()
        self.started.set()
        return self

    def send(self):
        self.started.wait()
        while not self.done.is_set():
            os.kill(os.getpid(), signal.SIGINT)
            self.done.wait(0.05)

    def __exit__(self, *exception):
        self.done.set()
        self.sender.join()
        return False


@pytest.mark.parametrize("call", [
    lambda: zelvane.World(seed=2).step(10 ** 12),
    lambda: zelvane.sweep(list(range(1, 50)), 100000, jobs=2),
], ids=["step", "sweep"])
def test_ctrl_c_stops_long_steps_and_sweeps(call):
    if threading.current_thread() is not threading.main_thread():
        pytest.skip("Python takes signals on its main thread only")
    with pytest.raises(KeyboardInterrupt):
        with Interrupter():
            call()
    zelvane.World(seed=2).step(1)


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def test_many_worlds_made_and_dropped_hold_no_memory(tmp_path):
    def use_one(seed):
        world = zelvane.World(seed=seed)
        world.step(20)
        world.set_weights(world.weights)
        arrays = (world.positions, world.food, world.history, world.rules)
        if seed % 10 == 0:  # files take longer than all the rest
            path = tmp_path / "run.json"
            world.save_run(path)
            zelvane.World.load_run(path).step(1)
        return arrays

    for seed in range(20):  # the allocator's pools, numpy's caches
        use_one(seed)
    before = resident_bytes()
    for seed in range(200):
        use_one(seed)
    grown = resident_bytes() - before
    # A default world holds some 2 MB (50 networks of 1248 weights and their
    # connections): 200 kept would be 400 MB.
    assert grown < 40 * 1024 * 1024, f"grew by {grown / 1e6:.1f} MB"
