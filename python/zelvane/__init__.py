"""Zelvane's worlds as a library.

    import zelvane
    world = zelvane.World(seed=1, rules={"energy.drain": 20})
    for generation, average, best in world.run(5):
        print(generation, average, best)
    world.positions          # (N, 2) float32, a copy
    table = zelvane.sweep(seeds="1-4", generations=10, vary={"energy.drain": [20, 25]})

See docs/python.md.
"""

from ._zelvane import World, __version__, default_rules
from . import _zelvane

__all__ = ["World", "sweep", "default_rules", "__version__"]


def _value_column(values):
    """The varied values of each row as a numpy array: numbers as numbers,
    anything else (lists of layer sizes) as objects."""
    import numpy

    try:
        column = numpy.asarray(values)
        if column.dtype != object and column.ndim == 1:
            return column
    except ValueError:
        pass
    column = numpy.empty(len(values), dtype=object)
    for i, value in enumerate(values):
        column[i] = value
    return column


def sweep(seeds, generations, vary=None, rules=None, experiment=None, momentum=False, keep_speed=False, jobs=0,
          threads=1):
    """Runs every seed under every combination of the varied rules, as
    ``zelvane-train --seeds SEEDS --vary KEY=V1,V2 ...`` does, and returns the
    rows of its CSV log: one per generation of each run, ordered by
    combination (the first varied rule varying slowest), then seed, then
    generation.

    seeds: a list of seeds, or the trainer's seed list text ("1-8,20").
    vary: a dict from dotted rule names to lists of values, such as
        {"energy.drain": [20, 25], "network.hidden": [[16], [32, 32]]}.
    rules, experiment, momentum, keep_speed: as for World, for every run.
    jobs: threads running seeds side by side; 0 for as many as leave each
        run its `threads` on the CPUs this process may use, as the trainer
        shares them. threads: the threads of each run's step (as World's).
        The rows depend on neither.

    A pandas DataFrame when pandas can be imported, else a dict of numpy
    arrays. Its columns: the varied rules (their values as given), then the
    log's columns (seed, generation, steps, alive, average_fitness, ...).
    """
    vary = dict(vary) if vary is not None else {}
    vary = {key: list(values) if not isinstance(values, str) else values for key, values in vary.items()}
    columns = _zelvane._sweep(seeds, generations, vary, rules, experiment, momentum, keep_speed, jobs, threads)
    combination = columns.pop("combination")
    table = {}
    # Combination c takes value (c // stride) % count of each rule, the
    # first rule varying slowest.
    stride = 1
    for values in vary.values():
        stride *= len(values)
    for key, values in vary.items():
        stride //= len(values)
        table[key] = _value_column([values[(int(c) // stride) % len(values)] for c in combination])
    table.update(columns)
    try:
        import pandas
    except ImportError:
        return table
    return pandas.DataFrame(table)
