#pragma once
#include <array>
#include <cstddef>
#include <vector>

class WorkerTeam;

// Where a population's brains lie in weight space: the two directions along
// which their weights differ most (the first two principal components of the
// networks' weights, one network a row) and how much of the differences each
// explains. The trainer's log reports the shares at every generation end; the
// Genomes window draws each animal at its place on the two axes.
//
// Everything is computed in double precision in a fixed order from a fixed
// start, so the same weights always give the same bits.
struct GenomeMap {
    // The share of the weights' total variance that each component explains,
    // in [0, 1]; share[0] >= share[1] and share[0] + share[1] <= 1. Both 0 when
    // the weights do not vary (identical networks, or fewer than two).
    std::array<double, 2> share = {0.0, 0.0};
    // The population's mean weights, one per connection.
    std::vector<double> mean;
    // The two components as unit vectors in weight space (as long as `mean`),
    // each turned so that its largest entry is positive; all zeros where a
    // component explains nothing.
    std::array<std::vector<double>, 2> axis;
};

// The map of the networks whose weights start at `rows` (each `weights`
// long, in connection order). Two power iterations, the second deflated
// against the first: on the networks' Gram matrix for populations of up to
// gramLimit networks, else on the weights themselves without forming it.
GenomeMap genomeMap(const std::vector<const float*>& rows, std::size_t weights);

// The same, its passes over the weights shared out over `team` (null: on the
// caller alone); the same bits at every thread count.
GenomeMap genomeMap(const std::vector<const float*>& rows, std::size_t weights, WorkerTeam* team);

// Populations up to this size build the Gram matrix of their networks (its
// cost grows with the square of the size); larger ones iterate on the
// weights.
constexpr std::size_t genomeGramLimit = 256;

// Where weights `row` lie on the map's two axes, relative to its mean.
std::array<double, 2> projectOnMap(const GenomeMap& map, const float* row);

// The same for a point given in double precision, such as an earlier mean.
std::array<double, 2> projectOnMap(const GenomeMap& map, const std::vector<double>& point);
