"""A world run from Python gives the trainer's lines, number for number."""

import pytest
import zelvane

from conftest import formatted, keep_speed_flag, run_trainer

# (trainer arguments beyond --seed and --generations, World arguments)
CASES = [
    ([], {}),
    (["--set", "network.hidden=[8]", "--momentum"], {"rules": {"network.hidden": [8]}, "momentum": True}),
    (["--set", "energy.drain=20", "--set", "population.size=30", "KEEP"],
     {"rules": {"energy.drain": 20.0, "population.size": 30}, "keep_speed": True}),
    (["--momentum", "KEEP"], {"momentum": True, "keep_speed": True}),
]


@pytest.mark.parametrize("seed", [1, 7])
@pytest.mark.parametrize("arguments,world_arguments", CASES)
def test_run_prints_the_trainers_lines(seed, arguments, world_arguments):
    arguments = [keep_speed_flag() if a == "KEEP" else a for a in arguments]
    expected = run_trainer("--seed", str(seed), "--generations", "4", *arguments).stdout.splitlines()
    world = zelvane.World(seed=seed, **world_arguments)
    assert formatted(world.run(4)) == expected
    assert world.generation == 4
    assert f"{world.best_score:.9g}" == expected[-1].split()[2]


def test_runs_in_pieces_and_steps_go_on_as_one_run():
    expected = run_trainer("--seed", "3", "--generations", "5").stdout.splitlines()
    world = zelvane.World(seed=3)
    lines = world.run(2)
    # Steps part of the way into the third generation, then runs on: the
    # generations still end where the trainer's do.
    assert world.step(1000) == 0
    lines += world.run(3)
    assert formatted(lines) == expected
    assert world.run(0) == []


def test_steps_count_the_generations_they_end():
    world = zelvane.World(seed=2)
    steps_per_generation = 60 * 120  # the default generation, unless all die first
    ended = world.step(steps_per_generation * 2)
    assert 2 <= ended == world.generation
    history = world.history
    assert history["generation"].tolist() == list(range(1, ended + 1))


def test_experiment_file_then_rules(tmp_path):
    experiment = tmp_path / "small.toml"
    experiment.write_text("[population]\nsize = 20\n[energy]\ndrain = 30\n")
    expected = run_trainer("--seed", "2", "--generations", "3", "--experiment", str(experiment),
                           "--set", "energy.drain=35").stdout.splitlines()
    world = zelvane.World(seed=2, experiment=experiment, rules={"energy.drain": 35})
    assert formatted(world.run(3)) == expected
    assert world.rules["population.size"] == 20
    assert world.rules["energy.drain"] == 35.0


def test_export_best_writes_the_trainers_file(tmp_path):
    trainer_file = tmp_path / "trainer.json"
    run_trainer("--seed", "1", "--generations", "3", "--export", str(trainer_file))
    world = zelvane.World(seed=1)
    world.run(3)
    ours = tmp_path / "ours.json"
    world.export_best(ours)
    assert ours.read_bytes() == trainer_file.read_bytes()


def test_a_run_file_the_trainer_resumes(tmp_path):
    world = zelvane.World(seed=4)
    world.run(2)
    world.step(500)
    saved = tmp_path / "run.json"
    world.save_run(saved)
    resumed = run_trainer("--resume", str(saved), "--generations", "2").stdout.splitlines()
    assert formatted(world.run(2)) == resumed


def test_version_and_default_rules_are_the_trainers():
    assert run_trainer("--version").stdout.strip() == f"zelvane-train {zelvane.__version__}"
    printed = run_trainer("--print-experiment").stdout
    rules = zelvane.default_rules()
    assert rules["energy.drain"] == 25.0 and rules["network.hidden"] == [32, 32]
    # Every rule of the table is one of the printed experiment's keys.
    for name in rules:
        assert f"\n{name.split('.')[1]} = " in printed, name


def test_threads_give_the_trainers_lines():
    help_text = run_trainer("--help").stdout
    if "--threads" not in help_text:
        pytest.skip("this trainer has no --threads")
    expected = run_trainer("--seed", "2", "--generations", "2", "--set", "population.size=300",
                           "--set", "network.hidden=[8]", "--threads", "3").stdout.splitlines()
    world = zelvane.World(seed=2, rules={"population.size": 300, "network.hidden": [8]}, threads=3)
    assert formatted(world.run(2)) == expected
