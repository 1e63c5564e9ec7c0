/*
 * Applies one animal's meal and ends its turn, keeping the pellet index in step with the food
 * array throughout.
 */
#include "fast/feeding.h"

#include <cassert>

#include "sim/feeding.h"
#include "sim/population.h"

void eatAndEndTurn(Animal& animal, const Mouth& mouth, std::vector<Food>& food, PelletIndex& index,
                   const PelletClearance& clearance, int32_t& animalsAlive, Rng& rng, const Rules& rules) {
    // At most one meal per step: the earliest touched uneaten pellet.
    eatMealAndEndTurn(animal, firstTouchedPellet(index, mouth.start, mouth.end, &clearance), mouth.alignment, food,
                      index, animalsAlive, rng, rules);
}

void eatMealAndEndTurn(Animal& animal, std::size_t meal, float alignment, std::vector<Food>& food, PelletIndex& index,
                       int32_t& animalsAlive, Rng& rng, const Rules& rules) {
    assert(pelletIndexMatches(index, food));
    // An index equal to the pellet count means no meal, yet the turn still ends below.
    if (meal < food.size()) {
        eatPellet(animal, food[meal], alignment, rules);
        markEaten(index, meal);
        if (!anyUneaten(food)) {
            respawnFood(food, rng, rules);
            // The refill happens only once every pellet is eaten; the index is then rebuilt,
            // keeping its level and form.
            loadPelletIndex(index, food, index.level, index.form);
        }
    }
    endTurn(animal, animalsAlive);
}
