/*
 * Measures how many typing slips separate two names, then accepts or rejects that distance by a
 * limit that grows with the shorter name. A cheap test on the lengths spares hopeless pairs the
 * full table.
 */
#include "base/nearest_name.h"

#include <algorithm>
#include <vector>

std::size_t editDistance(std::string_view a, std::string_view b) {
    // d[i][j] is the distance between the first i letters of a and the first j of b.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t substitution = d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, substitution});
            // A swap costs 1 instead of two substitutions: "widht" and "width" are 1 apart.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

std::size_t nameDistance(std::string_view written, std::string_view known) {
    const std::size_t allowed = std::max<std::size_t>(1, std::min(written.size(), known.size()) / 3);
    const std::size_t apart =
            written.size() > known.size() ? written.size() - known.size() : known.size() - written.size();
    if (apart > allowed) return notNear;  // the distance is at least the difference in length
    const std::size_t distance = editDistance(written, known);
    return distance <= allowed ? distance : notNear;
}
