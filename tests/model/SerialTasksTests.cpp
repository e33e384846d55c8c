#include "model/SerialTasks.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// Tasks run in the order given, all on one thread that is not the caller's, and none is lost
// when the object goes with tasks still queued.
TEST (SerialTasks, runsEveryTaskInOrderOnOneThread)
{
    std::vector<int> order;
    std::vector<std::thread::id> threads;

    {
        SerialTasks tasks;

        for (int i = 0; i < 50; ++i)
        {
            tasks.add ([&, i]
            {
                if (i == 0)
                    std::this_thread::sleep_for (std::chrono::milliseconds (20));

                order.push_back (i);
                threads.push_back (std::this_thread::get_id());
            });
        }
    }

    ASSERT_EQ (order.size(), 50u);

    for (int i = 0; i < 50; ++i)
    {
        EXPECT_EQ (order[(size_t) i], i);
        EXPECT_EQ (threads[(size_t) i], threads.front());
    }

    EXPECT_NE (threads.front(), std::this_thread::get_id());
}
