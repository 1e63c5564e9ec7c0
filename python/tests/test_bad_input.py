"""Bad rules, files and weights raise ValueError, with the trainer's words
where the trainer says the same, and change nothing."""

import numpy
import pytest
import zelvane

from conftest import run_trainer


@pytest.mark.parametrize("rules,setting", [
    ({"no.such": 1}, "no.such=1"),
    ({"energy.drain": -5}, "energy.drain=-5"),
    ({"network.hidden": [0]}, "network.hidden=[0]"),
    ({"population.size": 2.5}, "population.size=2.5"),
    ({"energy.drain": "x"}, "energy.drain=x"),
    ({"energy.drain": True}, "energy.drain=true"),
    ({"breeding.survivors": 60}, "breeding.survivors=60"),
])
def test_bad_rules_say_what_the_trainer_says(rules, setting):
    trainer = run_trainer("--set", setting, check=False)
    assert trainer.returncode == 2
    with pytest.raises(ValueError) as raised:
        zelvane.World(rules=rules)
    assert "zelvane-train: " + str(raised.value) + "\n" == trainer.stderr


@pytest.mark.parametrize("text", ["x = \n", "[energy]\ndrain = -1\n", "[nothing]\nat = 1\n"])
def test_bad_experiment_files_say_what_the_trainer_says(tmp_path, text):
    path = tmp_path / "bad.toml"
    path.write_text(text)
    trainer = run_trainer("--experiment", str(path), check=False)
    assert trainer.returncode == 1
    with pytest.raises(ValueError) as raised:
        zelvane.World(experiment=path)
    assert "zelvane-train: " + str(raised.value) + "\n" == trainer.stderr


@pytest.mark.parametrize("arguments,words", [
    ({"experiment": "/nonexistent/experiment.toml"}, "cannot read"),
    ({"rules": {"energy.drain": {"a": 1}}}, "energy.drain"),
    ({"rules": {1: 2}}, "str"),
    ({"rules": {"energy.drain=3": 1}}, "="),
    ({"rules": ["energy.drain=3"]}, "dict"),
    ({"threads": 0}, "threads"),
    ({"threads": 257}, "threads"),
])
def test_bad_arguments(arguments, words):
    with pytest.raises(ValueError, match=words):
        zelvane.World(**arguments)


def test_threads_share_the_step_with_the_same_results(tmp_path):
    # Enough animals for the step to share them out over its threads.
    rules = {"population.size": 300, "network.hidden": [8]}
    alone = zelvane.World(seed=1, rules=rules)
    shared = zelvane.World(seed=1, rules=rules, threads=3)
    assert shared.threads == 3
    assert shared.run(2) == alone.run(2)
    assert numpy.array_equal(shared.weights, alone.weights)
    path = tmp_path / "run.json"
    shared.save_run(path)
    loaded = zelvane.World.load_run(path, threads=2)
    assert loaded.threads == 2
    assert loaded.run(1) == alone.run(1)


@pytest.mark.parametrize("weights,words", [
    (numpy.zeros((50, 1247)), "shape"),
    (numpy.zeros((49, 1248)), "shape"),
    (numpy.zeros((2, 50, 1248)), "shape"),
    (numpy.zeros(5), "shape"),
    (numpy.full(1248, numpy.nan), "not finite"),
    (numpy.concatenate([numpy.zeros(1247), [numpy.inf]]), "element 1247"),
    (numpy.full(1248, 1e39), "not finite"),  # beyond float32
    (numpy.array(["a"] * 1248), "dtype"),
    ("not weights", "dtype"),
])
@pytest.mark.filterwarnings("ignore:overflow encountered in cast:RuntimeWarning")
def test_bad_weights_change_nothing(weights, words):
    world = zelvane.World(seed=1)
    before = world.weights
    with pytest.raises(ValueError, match=words):
        world.set_weights(weights)
    assert numpy.array_equal(world.weights, before)


@pytest.mark.parametrize("text", ["", "[1, 2", "[\"a\"]", "[1, 2, 3]", "{}"])
def test_bad_weight_files_change_nothing(tmp_path, text):
    path = tmp_path / "w.json"
    path.write_text(text)
    world = zelvane.World(seed=1)
    before = world.weights
    with pytest.raises(ValueError, match="cannot import"):
        world.import_weights(path)
    assert numpy.array_equal(world.weights, before)


@pytest.mark.parametrize("text", ["", "{}", "{\"format\": \"zelvane-run\"}", "[1]"])
def test_bad_run_files(tmp_path, text):
    path = tmp_path / "run.json"
    path.write_text(text)
    with pytest.raises(ValueError, match="cannot load"):
        zelvane.World.load_run(path)
    with pytest.raises(ValueError, match="cannot load"):
        zelvane.World.load_run(tmp_path / "missing.json")


def test_unwritable_files(tmp_path):
    world = zelvane.World(seed=1)
    with pytest.raises(ValueError, match="cannot save"):
        world.save_run(tmp_path / "no" / "such" / "folder" / "run.json")
    with pytest.raises(ValueError, match="cannot export"):
        world.export_best(tmp_path / "no" / "such" / "folder" / "w.json")
    with pytest.raises(ValueError):
        world.save_run("")


@pytest.mark.parametrize("call", [
    lambda w: w.run(-1),
    lambda w: w.step(-1),
])
def test_negative_counts(call):
    with pytest.raises(ValueError):
        call(zelvane.World(seed=1))
