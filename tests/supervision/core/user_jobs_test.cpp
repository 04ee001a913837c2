// The turns of the user jobs with the recorders: one at a time, the others
// in the order asked, each started from the event loop once the turn before
// it has gone, whatever way it goes (released, moved away and dropped, or
// its holder destroyed on an error path); a job whose window went meanwhile
// is dropped.
#include "program_state/user_jobs.h"

#include <QCoreApplication>
#include <QObject>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using tessaly::user_job_turns;

namespace {

void runEvents()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

TEST(UserJobTurns, JobsRunOneAtATimeInTheOrderAsked)
{
    user_job_turns turns;
    QObject window;
    QStringList ran;
    std::optional<user_job_turns::turn> first, second;
    EXPECT_TRUE(turns.take(&window, [&](user_job_turns::turn t) {
        ran << "download";
        first.emplace(std::move(t));
    }));
    EXPECT_TRUE(turns.busy());
    EXPECT_FALSE(turns.take(&window, [&](user_job_turns::turn t) {
        ran << "configure";
        second.emplace(std::move(t));
    }));
    EXPECT_FALSE(turns.take(&window, [&](user_job_turns::turn) { ran << "clock"; }));
    EXPECT_EQ(turns.waiting(), 2);
    runEvents();
    EXPECT_EQ(ran, QStringList {"download"});

    // The next starts from the event loop, never inside the release.
    first->release();
    EXPECT_EQ(ran, QStringList {"download"});
    runEvents();
    EXPECT_EQ(ran, (QStringList {"download", "configure"}));
    EXPECT_TRUE(turns.busy());
    EXPECT_EQ(turns.waiting(), 1);

    // A turn moved still holds; dropped, it lets the last go, which ends at
    // once (its turn goes with the call).
    user_job_turns::turn moved = std::move(*second);
    EXPECT_FALSE(*second);
    EXPECT_TRUE(moved);
    second->release(); // nothing held any more: nothing happens
    runEvents();
    EXPECT_EQ(ran.size(), 2);
    moved = user_job_turns::turn();
    runEvents();
    EXPECT_EQ(ran, (QStringList {"download", "configure", "clock"}));
    EXPECT_FALSE(turns.busy());
    EXPECT_EQ(turns.waiting(), 0);

    // Free again: the next runs at once.
    EXPECT_TRUE(turns.take(&window, [&](user_job_turns::turn) { ran << "read"; }));
    EXPECT_EQ(ran.size(), 4);
}

TEST(UserJobTurns, AJobWhoseWindowWentIsDroppedAndAHolderDestroyedLetsGo)
{
    user_job_turns turns;
    QObject stays;
    auto closed = std::make_unique<QObject>();
    QStringList ran;
    // The holder of the running job's turn: destroyed on an error path.
    auto holder = std::make_unique<std::optional<user_job_turns::turn>>();
    ASSERT_TRUE(turns.take(&stays, [&](user_job_turns::turn t) { holder->emplace(std::move(t)); }));
    EXPECT_FALSE(turns.take(closed.get(), [&](user_job_turns::turn) { ran << "closed window"; }));
    EXPECT_FALSE(turns.take(&stays, [&](user_job_turns::turn) { ran << "open window"; }));
    closed.reset();
    holder.reset();
    runEvents();
    EXPECT_EQ(ran, QStringList {"open window"});
    EXPECT_FALSE(turns.busy());
    EXPECT_EQ(turns.waiting(), 0);
}
