/*
 * Checks that PostToGui queues work on the installed sink until Pump runs it in post order, that a
 * post with no sink is dropped, and how a program's folder is cut from its path.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "HandOver.h"
#include "ProgramPath.h"

using namespace platform;

TEST(HandOver, TasksPostedFromWorkerThreadsRunOnPumpInPostOrder) {
    TQueuedHandOver q;
    SetHandOverSink(&q);
    std::vector<int> ran;
    std::thread t([&] {
        for (int i = 0; i < 100; ++i)
            PostToGui([&ran, i] { ran.push_back(i); });
    });
    t.join();
    // The worker has finished, yet nothing has run, because tasks wait for Pump on this thread.
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(q.Pump(), 100);
    ASSERT_EQ(ran.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(ran[i], i);
    SetHandOverSink(nullptr);
}

TEST(HandOver, WithoutASinkAPostIsDropped) {
    SetHandOverSink(nullptr);
    bool ran = false;
    PostToGui([&] { ran = true; });
    EXPECT_FALSE(ran);
}

TEST(ProgramPath, FolderIsThePathUpToTheLastSeparatorOrColon) {
    EXPECT_EQ(ExtractFilePath("/opt/zq/ZQ100VYR"), "/opt/zq/");
    EXPECT_EQ(ExtractFilePath("C:\\Tools\\ZQ100VYR.exe"), "C:\\Tools\\");
    // With no separator, the colon ends the folder, so "C:ZQ100VYR.exe" keeps "C:".
    EXPECT_EQ(ExtractFilePath("C:ZQ100VYR.exe"), "C:");
    EXPECT_EQ(ExtractFilePath("ZQ100VYR"), "");
    SetProgramFilePathOverride("/tmp/x/prog");
    EXPECT_EQ(ProgramFolder(), "/tmp/x/");
    SetProgramFilePathOverride("");
    EXPECT_FALSE(ProgramFolder().empty());
}
