#pragma once
#include "world/world.h"

// The end of a generation, as the update step runs it when the generation's
// time is up or its last animal died: the record of how it ended
// (World::lastEnd), the run's statistics, breeding and the pellets' respawn.
// From the world's parallel threshold of animals on, the record's work (the
// weights' diversity and their copy) is shared out over the world's threads,
// every sum in its order; ranking, breeding and the respawn stay on the
// caller with their draws. The same bits come out at every thread count.
void endGeneration(World& world);
