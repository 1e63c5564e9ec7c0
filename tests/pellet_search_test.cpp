// The two pellet searches, held to their rules in one table: every form a
// PelletIndex searches by (the vector columns at every level this processor
// runs, the grid, and the choice by count the step makes) against the plain
// rules of sim/ (nearestUneatenPellet, firstTouchedPellet), over layouts of
// pellets that try the tie rule and the margins. A new form of a search, or a
// new rule of sensing, is one more row or one more check here.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "fast/pellet_index.h"
#include "fast/sensing.h"
#include "sim/feeding.h"
#include "sim/sensing.h"
#include "test_support.h"

namespace {

struct Layout {
    std::string name;
    std::vector<Food> food;
    std::vector<Vector2> places;  // where the searches stand; each also starts mouths
};

const float infinity = std::numeric_limits<float>::infinity();
const float notANumber = std::numeric_limits<float>::quiet_NaN();

// `count` pellets on a lattice of `spacing` within `size` of `offset` (many
// equal distances), one in `eatenEvery` eaten (0: none), and places among and
// beside them.
Layout latticeField(const std::string& name, std::size_t count, float offset, float size, float spacing,
                    int eatenEvery, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const auto coordinate = [&](float spread) {
        return offset + std::round((-spread + (size + 2 * spread) * unit(random)) / spacing) * spacing;
    };
    Layout layout{name, {}, {}};
    for (std::size_t i = 0; i < count; ++i)
        layout.food.push_back(pelletAt(coordinate(0), coordinate(0), eatenEvery > 0 && i % eatenEvery == 1));
    for (int p = 0; p < 24; ++p) {
        Vector2 at = {coordinate(p % 3 == 0 ? size : 0.0f), coordinate(0)};
        if (p % 2 == 0) at.x += spacing / 2;  // halfway between lattice points: ties
        if (p % 5 == 0) at = layout.food[static_cast<std::size_t>(p) % count].position;  // on a pellet
        layout.places.push_back(at);
    }
    return layout;
}

// `crowded` pellets packed within a unit square at (500, 500), and four at the
// corners of the 1000 x 1000 box around it: the grid's cells are sized for
// the box, so the crowd fills one cell's run of slots many vectors long.
Layout crowdInOneCell(std::size_t crowded, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    Layout layout{"a crowd in one cell", {pelletAt(0, 0), pelletAt(1000, 0), pelletAt(0, 1000), pelletAt(1000, 1000)},
                  {{500.5f, 500.5f}, {499, 500}, {502, 501.5f}, {520, 480}, {700, 500}, {10, 10}}};
    for (std::size_t i = 0; i < crowded; ++i) layout.food.push_back(pelletAt(500 + unit(random), 500 + unit(random)));
    return layout;
}

std::vector<Layout> layouts() {
    const float huge = 3e38f;
    std::vector<Layout> table = {
        {"one pellet", {pelletAt(300, 400)}, {{100, 200}, {300, 400}, {300, 390}}},
        {"exact ties: the last wins",
         {pelletAt(3, 4), pelletAt(50, 50), pelletAt(4, 3), pelletAt(-5, 0), pelletAt(0, -5)},
         {{0, 0}, {0.5f, 0.5f}, {27, 27}}},
        {"equal only after rounding to float",
         {pelletAt(5, 0.001f), pelletAt(3, 4), pelletAt(5, 0.0003f), pelletAt(9, 9)},
         {{0, 0}, {0, 1e-3f}}},
        {"equal after rounding, the last one's float square the larger",
         {pelletAt(3, 4), pelletAt(5, 0.0003f), pelletAt(5, 0.001f), pelletAt(-4, -3)},
         {{0, 0}, {1e-7f, 0}}},
        {"stacked pellets", {pelletAt(7, 7), pelletAt(8, 8), pelletAt(7, 7), pelletAt(7, 7, true), pelletAt(7, 7)},
         {{7, 7}, {7.5f, 7.5f}, {0, 0}}},
        {"the nearest eaten", {pelletAt(10, 11, true), pelletAt(20, 20), pelletAt(10, 12)}, {{10, 10}, {10, 11}}},
        {"all eaten: pellet 0 at infinity", {pelletAt(5, 5, true), pelletAt(6, 6, true)}, {{1, 1}, {5, 5}}},
        {"subnormal distances", {pelletAt(3e-42f, 0), pelletAt(1e-42f, 0), pelletAt(1, 1)}, {{0, 0}, {1e-41f, 0}}},
        {"huge coordinates: infinite distances tie",
         {pelletAt(huge, huge), pelletAt(huge, -huge), pelletAt(huge, huge, true), pelletAt(-huge, 0)},
         {{-huge, -huge}, {0, 0}, {huge, huge}}},
        {"pellets at infinity and NaN",
         {pelletAt(infinity, 0), pelletAt(0, -infinity), pelletAt(notANumber, 5), pelletAt(3, notANumber),
          pelletAt(4, 4)},
         {{0, 0}, {infinity, 0}, {4, 4}}},
        {"places at infinity and NaN", {pelletAt(1, 2), pelletAt(-3, 4), pelletAt(1, 2)},
         {{notANumber, 0}, {0, notANumber}, {infinity, 0}, {-infinity, -infinity}, {infinity, notANumber}}},
        {"far from the origin", {pelletAt(25000, 25000), pelletAt(25000.002f, 25000), pelletAt(24999.998f, 25000)},
         {{25000.001f, 25000}, {25001, 25001}}},
    };
    table.push_back(latticeField("100 pellets on a lattice", 100, 0, 60, 1, 4, 1));
    table.push_back(latticeField("100 pellets far out", 100, 25000, 200, 2, 0, 2));
    table.push_back(latticeField("one short of the grid's count", pelletGridThreshold - 1, 0, 400, 10, 3, 3));
    table.push_back(latticeField("the grid's count", pelletGridThreshold, 0, 400, 10, 3, 4));
    table.push_back(latticeField("sparse, beyond the grid's count", 700, 0, 20000, 5, 0, 5));
    table.push_back(crowdInOneCell(60, 6));
    return table;
}

struct Form {
    std::string name;
    PelletSearchForm form;
    SimdLevel level;
};

// Every form an index searches by, at every level this processor runs.
std::vector<Form> forms() {
    std::vector<Form> all;
    for (SimdLevel level : supportedLevels()) {
        const std::string at = std::string(" at ") + simdLevelName(level);
        all.push_back({"columns" + at, PelletSearchForm::Columns, level});
        all.push_back({"grid" + at, PelletSearchForm::Grid, level});
        all.push_back({"chosen by count" + at, PelletSearchForm::ByCount, level});
    }
    return all;
}

void expectSameNearest(NearestPellet fast, NearestPellet plain, const char* how) {
    EXPECT_EQ(fast.index, plain.index) << how;
    EXPECT_TRUE(sameBits(fast.distance, plain.distance)) << how << ": " << fast.distance << " vs " << plain.distance;
}

// Both searches from every place of `layout`: the nearest pellet one place at
// a time and for all places at once, and the mouth test for mouths from each
// place in several directions (and of no length), without a clearance and
// with that of the place's own search for a mouth a few pixels on.
void expectTheRules(const std::vector<Food>& food, const std::vector<Vector2>& places, const PelletIndex& index) {
    ASSERT_TRUE(pelletIndexMatches(index, food));
    SearchScratch scratch;
    std::vector<float> x(places.size() + 16, 0.0f), y(places.size() + 16, 0.0f);
    for (std::size_t p = 0; p < places.size(); ++p) {
        x[p] = places[p].x;
        y[p] = places[p].y;
    }
    std::vector<NearestPellet> together(places.size());
    nearestPellets(index, x.data(), y.data(), places.size(), together.data(), scratch);

    const float angles[] = {0.0f, 0.8f, 1.5707964f, 2.5f, 3.14159274f, -2.0f};
    for (std::size_t p = 0; p < places.size(); ++p) {
        const Vector2 at = places[p];
        SCOPED_TRACE(::testing::Message() << "place " << p << " (" << at.x << ", " << at.y << ")");
        const NearestPellet plain = nearestUneatenPellet(food, at);
        const NearestPellet alone = nearestPellet(index, at, scratch);
        expectSameNearest(alone, plain, "one place");
        expectSameNearest(together[p], plain, "all places at once");
        // What the fast sensing makes of the search's answer is the rule too.
        NearestPellet seen = alone;
        const SensedFood sensed = sensedOf(index, at, seen);
        expectSameNearest(seen, plain, "as sensed");
        EXPECT_EQ(sensed.pellet, plain.index);

        const PelletClearance clearance = clearanceOf(index, at, alone);
        for (float length : {10.0f, 0.0f}) {
            for (float angle : angles) {
                const Vector2 facing = {std::cos(angle), std::sin(angle)};
                const Vector2 end = {at.x + length * facing.x, at.y + length * facing.y};
                EXPECT_EQ(firstTouchedPellet(index, at, end, nullptr), firstTouchedPellet(food, at, end))
                    << "mouth at " << angle << ", length " << length;
                // The animal moved a little since it searched, then opened its mouth.
                const Vector2 moved = {at.x + 3 * facing.y, at.y - 3 * facing.x};
                const Vector2 movedEnd = {moved.x + length * facing.x, moved.y + length * facing.y};
                EXPECT_EQ(firstTouchedPellet(index, moved, movedEnd, &clearance),
                          firstTouchedPellet(food, moved, movedEnd))
                    << "mouth after the search, at " << angle << ", length " << length;
            }
        }
        // A mouth from the nearest pellet itself.
        if (plain.index < food.size()) {
            const Vector2 on = food[plain.index].position;
            const Vector2 end = {on.x + 10, on.y};
            EXPECT_EQ(firstTouchedPellet(index, on, end, nullptr), firstTouchedPellet(food, on, end));
        }
    }
}

}  // namespace

TEST(PelletSearch, EveryFormGivesThePlainRulesOnEveryLayout) {
    for (const Layout& layout : layouts()) {
        SCOPED_TRACE(layout.name);
        for (const Form& form : forms()) {
            SCOPED_TRACE(form.name);
            std::vector<Food> food = layout.food;
            PelletIndex index;
            loadPelletIndex(index, food, form.level, form.form);
            const bool grid = form.form == PelletSearchForm::Grid ||
                              (form.form == PelletSearchForm::ByCount && food.size() >= pelletGridThreshold);
            ASSERT_EQ(index.grid.active, grid);
            {
                SCOPED_TRACE("as loaded");
                expectTheRules(food, layout.places, index);
            }
            // Meals since the load: every third uneaten pellet, marked in the
            // index as the step marks them.
            for (std::size_t i = 0; i < food.size(); i += 3) {
                if (food[i].eaten) continue;
                food[i].eaten = true;
                markEaten(index, i);
            }
            {
                SCOPED_TRACE("after meals");
                expectTheRules(food, layout.places, index);
            }
            // A refill: the index loaded again as it was first loaded.
            for (Food& pellet : food) pellet.eaten = false;
            const uint64_t loads = index.loads;
            loadPelletIndex(index, food, index.level, index.form);
            EXPECT_EQ(index.loads, loads + 1) << "a new load ends every clearance";
            EXPECT_EQ(index.grid.active, grid);
            {
                SCOPED_TRACE("after a refill");
                expectTheRules(food, layout.places, index);
            }
        }
    }
}

// A clearance from before a refill proves nothing about the new pellets: the
// mouth test must look, even where the old search found nothing near.
TEST(PelletSearch, AClearanceEndsWithTheLoad) {
    std::vector<Food> food = {pelletAt(1000, 1000), pelletAt(2000, 2000)};
    atEveryLevel([&](SimdLevel level) {
        for (PelletSearchForm form : {PelletSearchForm::Columns, PelletSearchForm::Grid}) {
            PelletIndex index;
            SearchScratch scratch;
            loadPelletIndex(index, food, level, form);
            const Vector2 at = {0, 0};
            const PelletClearance clearance = clearanceOf(index, at, nearestPellet(index, at, scratch));
            const Vector2 end = {10, 0};
            EXPECT_EQ(firstTouchedPellet(index, at, end, &clearance), food.size()) << "nothing near";
            std::vector<Food> refilled = food;
            refilled[1].position = {5, 0};  // a new pellet under the mouth
            loadPelletIndex(index, refilled, level, form);
            EXPECT_EQ(firstTouchedPellet(index, at, end, &clearance), 1u);
        }
    });
}
