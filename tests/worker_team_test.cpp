// The threads of a run: every job of every phase runs once, on a thread of
// the team, at every team size, and two teams work side by side.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/worker_team.h"

namespace {

// Runs `phases` phases of each job count on `team`; each job counts its runs
// and checks the thread it was given.
void expectEveryJobOnce(WorkerTeam& team, int phases) {
    for (int32_t jobs : {0, 1, 2, 3, 5, 64, 1000}) {
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(jobs));
        std::atomic<int> badThreads{0};
        for (int p = 0; p < phases; ++p) {
            team.run(jobs, [&](int32_t job, int32_t thread) {
                runs[static_cast<std::size_t>(job)].fetch_add(1, std::memory_order_relaxed);
                if (thread < 0 || thread >= team.size()) badThreads.fetch_add(1);
            });
        }
        for (int32_t j = 0; j < jobs; ++j) ASSERT_EQ(runs[static_cast<std::size_t>(j)].load(), phases) << "job " << j << " of " << jobs;
        EXPECT_EQ(badThreads.load(), 0);
    }
}

}  // namespace

TEST(WorkerTeamThreads, RunsEveryJobOnceAtEveryTeamSize) {
    for (int32_t threads : {1, 2, 3, 4, 7}) {
        SCOPED_TRACE(threads);
        WorkerTeam team(threads);
        ASSERT_EQ(team.size(), threads);
        expectEveryJobOnce(team, 50);
    }
    WorkerTeam atLeastOne(0);
    EXPECT_EQ(atLeastOne.size(), 1);
}

// A phase's writes are seen by the caller when run returns, and by every
// job of the next phase: each phase writes every element from the previous
// phase's values of a neighbour that another job wrote.
TEST(WorkerTeamThreads, EachPhaseSeesTheLastOnesWrites) {
    WorkerTeam team(4);
    std::vector<int> previous(4096, 0);
    std::vector<int> current(4096, 0);
    for (int p = 0; p < 300; ++p) {
        team.run(64, [&](int32_t job, int32_t) {
            for (std::size_t i = static_cast<std::size_t>(job) * 64; i < static_cast<std::size_t>(job + 1) * 64; ++i)
                current[i] = previous[(i + 64) % previous.size()] == p ? p + 1 : -1;
        });
        previous.swap(current);
    }
    for (int v : previous) ASSERT_EQ(v, 300);
}

// Two teams of their own, driven from two threads at once, know nothing of
// each other; a team idle long enough to sleep wakes for the next phase.
TEST(WorkerTeamThreads, TwoTeamsWorkSideBySideAndWakeFromSleep) {
    WorkerTeam first(3);
    WorkerTeam second(2);
    std::thread other([&] { expectEveryJobOnce(second, 30); });
    expectEveryJobOnce(first, 30);
    other.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // long past the spinning
    expectEveryJobOnce(first, 2);
}
