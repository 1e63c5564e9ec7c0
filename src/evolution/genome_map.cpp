#include "evolution/genome_map.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "base/worker_team.h"

namespace {

// Each power iteration stops once its eigenvalue estimate changes by no more
// than this part of itself from one round to the next, or after
// maxIterations rounds. The estimate is a Rayleigh quotient, whose error
// shrinks with the square of the vector's, so the shares are far closer than
// this long before the vector itself has settled.
constexpr int maxIterations = 200;
constexpr double settledChange = 1e-12;

// The fixed start of component c's iteration: the fractional parts of
// multiples of an irrational step, less one half. Never the constant vector,
// which centred weights map to zero.
double startEntry(std::size_t i, int component) {
    const double step = component == 0 ? 0.6180339887498949 : 0.7548776662466927;
    const double x = static_cast<double>(i + 1) * step;
    return x - std::floor(x) - 0.5;
}

// Runs `part(begin, end)` over 0..count: on the caller alone without a team,
// else in nearly equal runs in order, one per thread. Every part below
// writes only its own run, and each sum in it keeps the order it has on one
// thread, so the bits do not depend on the threads.
template <class Part>
void inRuns(WorkerTeam* team, std::size_t count, Part part) {
    if (team == nullptr || team->size() < 2) {
        part(std::size_t{0}, count);
        return;
    }
    const std::size_t jobs = static_cast<std::size_t>(team->size());
    team->run(team->size(), [&](int32_t job, int32_t) {
        const std::size_t j = static_cast<std::size_t>(job);
        part(count * j / jobs, count * (j + 1) / jobs);
    });
}

double dot(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += a[i] * b[i];  // in index order
    return sum;
}

// The sum over k of (a[k] - mean[k]) * (b[k] - mean[k]): two networks' centred
// weights multiplied, in connection order. Four running sums, taken in turn
// and added at the end, let the processor overlap the additions.
double centredDot(const float* a, const float* b, const std::vector<double>& mean) {
    const std::size_t n = mean.size();
    double s[4] = {0.0, 0.0, 0.0, 0.0};
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4)
        for (std::size_t j = 0; j < 4; ++j)
            s[j] += (static_cast<double>(a[k + j]) - mean[k + j]) * (static_cast<double>(b[k + j]) - mean[k + j]);
    for (; k < n; ++k) s[0] += (static_cast<double>(a[k]) - mean[k]) * (static_cast<double>(b[k]) - mean[k]);
    return (s[0] + s[1]) + (s[2] + s[3]);
}

double centredDot(const float* a, const std::vector<double>& y, const std::vector<double>& mean) {
    const std::size_t n = mean.size();
    double s[4] = {0.0, 0.0, 0.0, 0.0};
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4)
        for (std::size_t j = 0; j < 4; ++j) s[j] += (static_cast<double>(a[k + j]) - mean[k + j]) * y[k + j];
    for (; k < n; ++k) s[0] += (static_cast<double>(a[k]) - mean[k]) * y[k];
    return (s[0] + s[1]) + (s[2] + s[3]);
}

// sum over i of u[i] * (row i - mean): a vector of weight space, each entry
// summed over the rows in order (shared out by runs of entries).
void combineRows(const std::vector<const float*>& rows, const std::vector<double>& mean,
                 const std::vector<double>& u, std::vector<double>& out, WorkerTeam* team) {
    out.assign(mean.size(), 0.0);
    inRuns(team, mean.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const float* row = rows[i];
            const double ui = u[i];
            for (std::size_t k = begin; k < end; ++k) out[k] += ui * (static_cast<double>(row[k]) - mean[k]);
        }
    });
}

// G u, where G is the Gram matrix of the centred rows (G[i][j] = the centred
// dot of rows i and j): from `gram` when it was built, else as
// X (X^T u) from the rows, through `scratch`.
struct GramProduct {
    const std::vector<const float*>& rows;
    const std::vector<double>& mean;
    WorkerTeam* team;          // null: on the caller alone
    std::vector<double> gram;  // n x n, row after row; empty when too large to build
    std::vector<double> scratch;

    void apply(const std::vector<double>& u, std::vector<double>& out) {
        const std::size_t n = rows.size();
        out.assign(n, 0.0);
        if (!gram.empty()) {
            for (std::size_t i = 0; i < n; ++i) {
                double sum = 0.0;
                for (std::size_t j = 0; j < n; ++j) sum += gram[i * n + j] * u[j];
                out[i] = sum;
            }
            return;
        }
        combineRows(rows, mean, u, scratch, team);
        inRuns(team, n, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) out[i] = centredDot(rows[i], scratch, mean);
        });
    }
};

void removeAlong(std::vector<double>& v, const std::vector<double>& unit) {
    const double along = dot(unit, v);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] -= along * unit[i];
}

bool normalize(std::vector<double>& v) {
    const double length = std::sqrt(dot(v, v));
    if (!(length > 0.0)) return false;
    for (double& x : v) x /= length;
    return true;
}

// The largest eigenvalue of G (restricted to the vectors orthogonal to
// `deflate` when it is not null) and its unit eigenvector `u`, by power
// iteration from the fixed start of `component`. 0, and a zero `u`, when G
// maps the start to nothing.
double powerIterate(GramProduct& product, int component, const std::vector<double>* deflate,
                    std::vector<double>& u) {
    const std::size_t n = product.rows.size();
    u.resize(n);
    for (std::size_t i = 0; i < n; ++i) u[i] = startEntry(i, component);
    if (deflate != nullptr) removeAlong(u, *deflate);
    if (!normalize(u)) {
        u.assign(n, 0.0);
        return 0.0;
    }
    std::vector<double> w;
    double estimate = 0.0;
    for (int round = 0; round < maxIterations; ++round) {
        product.apply(u, w);
        if (deflate != nullptr) removeAlong(w, *deflate);
        const double next = dot(u, w);  // the Rayleigh quotient of u
        if (!normalize(w)) {
            u.assign(n, 0.0);
            return 0.0;
        }
        u.swap(w);
        const bool settled = round > 0 && std::fabs(next - estimate) <= settledChange * std::fabs(next);
        estimate = next;
        if (settled) break;
    }
    return std::max(estimate, 0.0);
}

// The weight-space direction of eigenvector u of the Gram matrix: the rows
// combined by u, made a unit vector whose largest entry (the first of equals)
// is positive. All zeros when it has no length.
void axisOf(const std::vector<const float*>& rows, const std::vector<double>& mean, const std::vector<double>& u,
            std::vector<double>& axis, WorkerTeam* team) {
    combineRows(rows, mean, u, axis, team);
    if (!normalize(axis)) {
        axis.assign(mean.size(), 0.0);
        return;
    }
    std::size_t largest = 0;
    for (std::size_t k = 1; k < axis.size(); ++k)
        if (std::fabs(axis[k]) > std::fabs(axis[largest])) largest = k;
    if (axis[largest] < 0.0)
        for (double& x : axis) x = -x;
}

}  // namespace

GenomeMap genomeMap(const std::vector<const float*>& rows, std::size_t weights) {
    return genomeMap(rows, weights, nullptr);
}

GenomeMap genomeMap(const std::vector<const float*>& rows, std::size_t weights, WorkerTeam* team) {
    GenomeMap map;
    const std::size_t n = rows.size();
    map.mean.assign(weights, 0.0);
    map.axis[0].assign(weights, 0.0);
    map.axis[1].assign(weights, 0.0);
    if (n == 0 || weights == 0) return map;
    inRuns(team, weights, [&](std::size_t begin, std::size_t end) {
        for (const float* row : rows)  // summed in array order
            for (std::size_t k = begin; k < end; ++k) map.mean[k] += row[k];
        for (std::size_t k = begin; k < end; ++k) map.mean[k] /= static_cast<double>(n);
    });

    GramProduct product{rows, map.mean, team, {}, {}};
    double total = 0.0;  // the trace of G: the summed squared distances from the mean
    if (n <= genomeGramLimit) {
        product.gram.assign(n * n, 0.0);
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = i; j < n; ++j)
                product.gram[i * n + j] = product.gram[j * n + i] = centredDot(rows[i], rows[j], map.mean);
        for (std::size_t i = 0; i < n; ++i) total += product.gram[i * n + i];
    } else {
        std::vector<double> squares(n);
        inRuns(team, n, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) squares[i] = centredDot(rows[i], rows[i], map.mean);
        });
        for (double square : squares) total += square;  // in array order
    }
    if (!(total > 0.0)) return map;  // no variance: every network the same

    std::array<std::vector<double>, 2> u;
    std::array<double, 2> lambda{};
    lambda[0] = powerIterate(product, 0, nullptr, u[0]);
    lambda[1] = powerIterate(product, 1, &u[0], u[1]);
    // An iteration stopped short can leave the second above the first.
    if (lambda[1] > lambda[0]) {
        std::swap(lambda[0], lambda[1]);
        std::swap(u[0], u[1]);
    }
    for (int c = 0; c < 2; ++c) {
        map.share[c] = std::clamp(lambda[c] / total, 0.0, 1.0);
        if (lambda[c] > 0.0) axisOf(rows, map.mean, u[c], map.axis[c], team);
    }
    if (map.share[0] + map.share[1] > 1.0) map.share[1] = 1.0 - map.share[0];
    return map;
}

std::array<double, 2> projectOnMap(const GenomeMap& map, const float* row) {
    std::array<double, 2> at{};
    for (int c = 0; c < 2; ++c) at[c] = centredDot(row, map.axis[c], map.mean);
    return at;
}

std::array<double, 2> projectOnMap(const GenomeMap& map, const std::vector<double>& point) {
    assert(point.size() == map.mean.size());
    std::array<double, 2> at{};
    for (int c = 0; c < 2; ++c) {
        double sum = 0.0;
        for (std::size_t k = 0; k < point.size(); ++k) sum += (point[k] - map.mean[k]) * map.axis[c][k];
        at[c] = sum;
    }
    return at;
}
