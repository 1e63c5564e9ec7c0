"""Sweeps from Python: the trainer's CSV log, row for row, and each run as
its single run."""

import csv
import sys

import numpy
import pytest
import zelvane

from conftest import formatted, run_trainer

FLOAT_COLUMNS = ["average_fitness", "generation_best", "best_score", "fitness_min", "fitness_p10",
                 "fitness_p50", "fitness_p90", "fitness_max", "diversity"]


def trainer_log(tmp_path, *arguments):
    log = tmp_path / "log.csv"
    run_trainer(*arguments, "--log", str(log))
    with open(log, newline="") as file:
        return list(csv.DictReader(file))


def as_columns(table):
    """A DataFrame or a dict of arrays as a dict of lists."""
    return {name: list(table[name]) for name in table}


def check_rows(columns, rows, varied):
    assert len(columns["seed"]) == len(rows)
    for i, row in enumerate(rows):
        for name, value in row.items():
            if name in varied:
                assert float(columns[name][i]) == float(value), (name, i)
            elif name in FLOAT_COLUMNS or name not in ("seed", "generation", "steps", "alive"):
                assert f"{columns[name][i]:.9g}" == value, (name, i)
            else:
                assert str(columns[name][i]) == value, (name, i)


def test_a_sweep_over_rules_is_the_trainers_log(tmp_path):
    rows = trainer_log(tmp_path, "--seeds", "1,2", "--generations", "3",
                       "--vary", "energy.drain=20,30", "--vary", "population.size=20,30")
    table = zelvane.sweep([1, 2], 3, vary={"energy.drain": [20, 30], "population.size": [20, 30]}, jobs=2)
    columns = as_columns(table)
    assert list(table.keys())[:4] == ["energy.drain", "population.size", "seed", "generation"]
    assert list(columns) == list(rows[0].keys())
    check_rows(columns, rows, {"energy.drain", "population.size"})


def test_a_sweep_over_seeds_under_other_rules(tmp_path):
    rows = trainer_log(tmp_path, "--seeds", "3-5", "--generations", "2", "--set", "network.hidden=[8]", "--momentum")
    table = zelvane.sweep("3-5", 2, rules={"network.hidden": [8]}, momentum=True, jobs=1)
    check_rows(as_columns(table), rows, set())


def test_each_run_of_a_sweep_is_its_single_run():
    hidden = [[8], [4, 4]]
    table = as_columns(zelvane.sweep([4, 9], 2, vary={"network.hidden": hidden}, jobs=3))
    for layers in hidden:
        for seed in (4, 9):
            picked = [i for i in range(len(table["seed"]))
                      if table["seed"][i] == seed and table["network.hidden"][i] == layers]
            lines = [(table["generation"][i], table["average_fitness"][i], table["best_score"][i]) for i in picked]
            single = zelvane.World(seed=seed, rules={"network.hidden": layers}).run(2)
            assert formatted(lines) == formatted(single)


def test_a_dict_of_arrays_without_pandas(monkeypatch):
    monkeypatch.setitem(sys.modules, "pandas", None)  # import pandas now raises ImportError
    table = zelvane.sweep([1], 2, vary={"energy.drain": [20, 25]})
    assert isinstance(table, dict)
    assert table["seed"].dtype == numpy.uint64
    assert table["average_fitness"].dtype == numpy.float32
    assert table["energy.drain"].tolist() == [20, 20, 25, 25]
    assert table["generation"].tolist() == [1, 2, 1, 2]


def test_a_dataframe_with_pandas():
    pandas = pytest.importorskip("pandas", reason="pandas is not installed (python3-pandas)")
    table = zelvane.sweep([1, 2], 2, vary={"energy.drain": [20, 25]})
    assert isinstance(table, pandas.DataFrame)
    assert len(table) == 8
    means = table.groupby("energy.drain")["average_fitness"].mean()
    assert list(means.index) == [20, 25]


@pytest.mark.parametrize("arguments,words", [
    ({"seeds": [], "generations": 1}, "seeds"),
    ({"seeds": "1-", "generations": 1}, "seeds"),
    ({"seeds": [1], "generations": 0}, "generations"),
    ({"seeds": [1], "generations": 1, "vary": {"no.such": [1]}}, "no.such"),
    ({"seeds": [1], "generations": 1, "vary": {"energy.drain": [20, 20]}}, "twice"),
    ({"seeds": [1], "generations": 1, "vary": {"energy.drain": "20,25"}}, "list"),
    ({"seeds": [1], "generations": 1, "vary": {"breeding.survivors": [60]}}, "survivors"),
    ({"seeds": [1], "generations": 1, "jobs": -1}, "jobs"),
    ({"seeds": [1], "generations": 1, "threads": 0}, "threads"),
])
def test_bad_sweeps(arguments, words):
    with pytest.raises(ValueError, match=words):
        zelvane.sweep(**arguments)


def test_rows_do_not_depend_on_jobs_or_threads():
    rules = {"population.size": 300, "network.hidden": [8]}
    one = as_columns(zelvane.sweep([1, 2], 1, rules=rules, jobs=1, threads=1))
    shared = as_columns(zelvane.sweep([1, 2], 1, rules=rules, jobs=2, threads=2))
    divided = as_columns(zelvane.sweep([1, 2], 1, rules=rules, jobs=0, threads=2))
    assert one == shared == divided
