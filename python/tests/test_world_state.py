"""The world's state as numpy arrays, its weights set from arrays, and its
run and weight files."""

import json

import numpy
import pytest
import zelvane

from conftest import formatted


def test_arrays_have_their_shapes_and_types():
    world = zelvane.World(seed=1, rules={"population.size": 30, "world.pellets": 40, "network.hidden": [8]})
    world.step(10)
    connections = 3 * 8 + 8 * 4
    expected = {
        "positions": ((30, 2), numpy.float32),
        "velocities": ((30, 2), numpy.float32),
        "headings": ((30,), numpy.float32),
        "speeds": ((30,), numpy.float32),
        "energy": ((30,), numpy.float32),
        "fitness": ((30,), numpy.float32),
        "alive": ((30,), numpy.bool_),
        "colors": ((30, 4), numpy.uint8),
        "outputs": ((30, 4), numpy.float32),
        "weights": ((30, connections), numpy.float32),
        "food": ((40, 2), numpy.float32),
        "food_eaten": ((40,), numpy.bool_),
    }
    for name, (shape, dtype) in expected.items():
        array = getattr(world, name)
        assert array.shape == shape and array.dtype == dtype, name
    # Ten steps of 25 per second from 250 each.
    assert numpy.all(world.energy < 250) and numpy.all(world.alive)
    assert numpy.all(world.colors[:, 3] == 255)
    assert numpy.all(numpy.abs(world.outputs) <= 1)
    assert world.generation_time == pytest.approx(10 / 120, rel=1e-5)


def test_arrays_are_copies():
    world = zelvane.World(seed=1)
    positions = world.positions
    positions[:] = 0
    assert numpy.any(world.positions != 0)
    weights = world.weights
    weights[:] = 0
    assert numpy.any(world.weights != 0)


def test_weights_are_in_the_weight_files_order(tmp_path):
    world = zelvane.World(seed=5)
    world.run(1)
    path = tmp_path / "best.json"
    world.export_best(path)
    world.import_weights(path)
    exported = numpy.array(json.loads(path.read_text()), dtype=numpy.float32)
    assert numpy.array_equal(world.weights, numpy.tile(exported, (50, 1)))


def test_set_weights_round_trips():
    world = zelvane.World(seed=1, rules={"network.hidden": [4]})
    rng = numpy.random.default_rng(3)
    weights = rng.uniform(-1, 1, size=world.weights.shape).astype(numpy.float32)
    world.set_weights(weights)
    assert numpy.array_equal(world.weights, weights)
    # A float64 array converts; one row goes to every animal.
    row = rng.uniform(-1, 1, size=weights.shape[1])
    world.set_weights(row)
    assert numpy.array_equal(world.weights, numpy.tile(row.astype(numpy.float32), (weights.shape[0], 1)))
    # Integers convert too; the world steps on with them.
    world.set_weights(numpy.zeros(weights.shape[1], dtype=numpy.int64))
    assert not world.weights.any()
    world.step(5)


def test_set_weights_steps_as_imported_weights(tmp_path):
    """Weights set from an array step exactly as the same weights imported from a file."""
    source = zelvane.World(seed=8)
    source.run(1)
    path = tmp_path / "w.json"
    source.export_best(path)
    imported = zelvane.World(seed=2)
    imported.import_weights(path)
    set_from_array = zelvane.World(seed=2)
    set_from_array.set_weights(imported.weights[0])
    assert formatted(set_from_array.run(2)) == formatted(imported.run(2))


def test_save_and_load_go_on_as_the_original(tmp_path):
    world = zelvane.World(seed=6, momentum=True)
    world.run(1)
    world.step(1234)
    path = tmp_path / "run.json"
    world.save_run(path)
    loaded = zelvane.World.load_run(path)
    assert loaded.momentum and loaded.seed == 6 and loaded.generation == 1
    for name in ("positions", "velocities", "headings", "energy", "fitness", "weights", "food", "colors"):
        assert numpy.array_equal(getattr(loaded, name), getattr(world, name)), name
    assert formatted(loaded.run(2)) == formatted(world.run(2))
    assert numpy.array_equal(loaded.weights, world.weights)
    assert loaded.rules == world.rules


def test_loaded_run_keeps_its_rules(tmp_path):
    world = zelvane.World(seed=2, rules={"network.hidden": [6, 5], "energy.drain": 40})
    path = tmp_path / "run.json"
    world.save_run(str(path))
    loaded = zelvane.World.load_run(str(path))
    assert loaded.rules["network.hidden"] == [6, 5]
    assert loaded.rules["energy.drain"] == 40.0
    assert loaded.weights.shape == world.weights.shape


def test_rules_read_as_a_dict():
    world = zelvane.World(rules={"network.hidden": [], "breeding.survivors": 3})
    assert world.rules["network.hidden"] == []
    assert world.rules["breeding.survivors"] == 3
    assert set(world.rules) == set(zelvane.default_rules())
    assert world.weights.shape == (50, 12)
