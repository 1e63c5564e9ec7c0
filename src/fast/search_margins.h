#pragma once
#include <cstddef>

#include "sim/sensing.h"

// The tie rule and the margins of the fast pellet searches, in one place.
// Every fast search gives exactly what the plain rules give
// (nearestUneatenPellet, firstTouchedPellet of sim/): it estimates cheaply
// which pellets can matter, and those go through the rule itself. The
// margins below are how far an estimate may be off, each with its
// derivation; a search that cannot trust its estimate (outside the ranges
// named here) takes the rule over every pellet.
namespace search_margins {

// ---------------------------------------------------------------- the tie rule

// The nearest-pellet rule keeps, of equal distances, the LAST pellet in array
// order. A scan in array order says so by taking a pellet at a distance <=
// the best so far; a search that visits the pellets in another order (the
// grid, cell by cell) takes pellet i at distance d over `best` when this is
// true.
inline bool winsOver(float d, std::size_t i, const NearestPellet& best) {
    return d < best.distance || (d == best.distance && i > best.index);
}

// ---------------------------------------------------------------- the float squares

// The vector scans rank the pellets by the float square of the distance,
// s = dx * dx + dy * dy in float, with the float differences of the rule:
//   - s is within 3 roundings of the exact square: s (1 +- 2^-23) for normal
//     floats, with no cancellation (both terms are >= 0);
//   - two pellets of equal float distance D have exact squares within a
//     factor (1 + 2^-22) of each other (D is within half a float spacing,
//     D 2^-24, of both roots);
// so every pellet of the smallest float distance has s <= m (1 + 2^-21), m
// the smallest s. The bound m (1 + candidateSlack) keeps a wide margin; the
// pellets within it (the candidates, nearly always one) go through the rule.
constexpr float candidateSlack = 0x1p-18f;

// The bound above holds where the squares are normal floats far from
// overflow. A smallest square below smallestTrustedSquare (subnormal
// differences, an animal on a pellet within 2^-50) or above
// largestTrustedSquare (distances near the float range's end, infinite or
// NaN: far from any real world, or every pellet eaten) makes the search take
// the rule over every pellet.
constexpr float smallestTrustedSquare = 0x1p-100f;
constexpr float largestTrustedSquare = 0x1p100f;

// ---------------------------------------------------------------- the grid

// The grid's ring search works with the squares in double (pelletSquare). A
// pellet whose square exceeds the best one's by more than a factor
// (1 + ringPassOver) lies more than two float spacings farther (a factor
// (1 + 2^-20) on the square is (1 + 2^-21) on the root, four half spacings
// of a float): its distance can neither beat the best nor tie with it, so it
// needs no root.
constexpr double ringPassOver = 0x1p-20;
// That holds where the distances are normal floats: for best squares from
// ringSmallestSquare to ringLargestSquare (roots from 2^-100 to 2^125, well
// inside the normal floats); elsewhere nothing is passed over.
constexpr double ringSmallestSquare = 0x1p-200;
constexpr double ringLargestSquare = 0x1p250;

// The room the grid's bounds leave for roundings, at a place whose
// coordinates, with the grid's origin and extent, add up to `magnitude`:
// a float coordinate is within 2^-24 of its value relative to it, and a
// float distance within 2^-24 of its own, so gridRoomPerMagnitude (1e-5,
// some 160 such roundings) of the magnitude, plus gridRoomFloor for the
// distances near zero, is far more than all the roundings of a bound.
constexpr double gridRoomFloor = 1e-3;
constexpr double gridRoomPerMagnitude = 1e-5;
// A block of cells proves that every pellet outside it is farther than the
// best found when the distance to the block's nearest open side, less the
// room, shrunk by this factor still exceeds the best distance: the double
// differences to the side carry a rounding or two each, far below it.
constexpr double gridSideShrink = 1e-5;

// ---------------------------------------------------------------- the clearance

// After an animal's own search found no uneaten pellet nearer than D from
// where it stood, its mouth scan is skipped when no pellet can be in reach:
// a touched pellet's centre lies within its radius of the mouth, so within
// |start - from| + |end - start| + maxRadius of the search's place. The
// mouth's length is bounded by |dx| + |dy|, and the distance moved is taken
// squared, so no root is needed. The scan is skipped when
//   D > (moved + mouth + maxRadius) clearanceWiden + clearanceFloor
//       + magnitude clearancePerMagnitude
// (magnitude: the coordinates of both places added up). Differences and
// squares of floats in double neither overflow nor lose more than a rounding
// each; the float roundings of the distances and of the touch test are some
// 1e-7 of the coordinates, which the widening, the floor and the magnitude
// term cover many times over.
constexpr double clearanceWiden = 1.0 + 1e-4;
constexpr double clearanceFloor = 1.0;
constexpr double clearancePerMagnitude = 1e-5;

}  // namespace search_margins
