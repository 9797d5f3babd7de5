// A test fixture over the "io-status" log of the image loaders and savers:
// each test starts with the log cleared, and the image load cache is purged
// after it. Entries() lists each entry's title, then its children indented.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sollum/imagecache.h>
#include <sollum/log.h>
#include <sollum/xcom.h>

class IoStatusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        io = LogSubSystemLookup("io-status");
        ASSERT_NE(io, nullptr);
        LogSubSystemClearAll(io);
    }
    void TearDown() override
    {
        ILoadCachePurgeImmediate(nullptr);
        XObjectRelease(io);
    }
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < LogSubSystemEntryCount(io); ++i) {
            LogEntry* e = LogSubSystemPeekEntryByIndex(io, i);
            out.push_back(LogEntryMessage(e));
            for (int32_t k = 0; k < LogEntryChildCount(e); ++k)
                out.push_back(std::string("  ") + LogEntryMessage(LogEntryPeekChildByIndex(e, k)));
        }
        return out;
    }

    LogSubSystem* io = nullptr;
};
