// File references: the shared tree, counting and letting go, folder scans
// and the sorted views of a folder's files.
#include <gtest/gtest.h>

#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sollum/fileref.h>
#include <sollum/nfile.h>
#include <sollum/path.h>
#include <sollum/port.h>

#include "file_test_util.h"

namespace {

void MakeFile(const std::string& path, off_t size)
{
    WriteFile(path, "");
    ASSERT_EQ(truncate(path.c_str(), size), 0);
}

std::vector<std::string> Names(FileRef* folder, int flags)
{
    std::vector<std::string> out;
    for (int i = 0; FileRef* e = FileRefSubRef(folder, flags, i); ++i)
        out.push_back(FileRefName(e));
    EXPECT_EQ(static_cast<int>(out.size()), FileRefSubCount(folder, flags));
    return out;
}

TEST(FileRef, SizeText)
{
    TempFolder dir;
    struct Case
    {
        off_t size;
        const char* text;
    } cases[] = {{0, "0"},
                 {10239, "10239"},
                 {10240, "10 KB"},
                 {10854, "11 KB"}, // 10.6 KB to the nearest
                 {10485759, "10240 KB"},
                 {10485760, "10 MB"},
                 {15728640, "15 MB"}};
    for (const Case& c : cases) {
        std::string path = dir / ("f" + std::to_string(c.size));
        MakeFile(path, c.size);
        FileRef* ref = FileRefAlloc(path.c_str());
        ASSERT_NE(ref, nullptr);
        EXPECT_STREQ(FileRefSize(ref), c.text) << c.size;
        EXPECT_EQ(FileRefType(ref), 1);
        FileRefFree(ref);
    }
    FileRef* folder = FileRefAlloc(dir.c_str());
    EXPECT_STREQ(FileRefSize(folder), "-1");
    EXPECT_EQ(FileRefType(folder), 2);
    FileRefFree(folder);
}

TEST(FileRef, SharedAndCounted)
{
    TempFolder dir;
    mkdir((dir / "a").c_str(), 0755);
    mkdir((dir / "a/b").c_str(), 0755);
    MakeFile(dir / "a/b/f.txt", 3);

    FileRef* top = FileRefAlloc(dir.c_str());
    FileRef* one = FileRefAlloc((dir / "a/b/f.txt").c_str());
    FileRef* two = FileRefAlloc((dir / "a/b/f.txt/").c_str());
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one, two);
    EXPECT_EQ(one->count, 2);
    EXPECT_EQ(FileRefCopy(one), one);
    EXPECT_EQ(one->count, 3);
    FileRefFree(one);

    // The chain of folders up to the root got references.
    FileRef* b = FileRefParent(one);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(FileRefPath(b), dir / "a/b");
    EXPECT_EQ(FileRefParent(FileRefParent(b)), top);
    FileRef* root = top;
    while (FileRefParent(root))
        root = FileRefParent(root);
    EXPECT_EQ(FileRefPath(root), nullptr);
    FileRef* rootAgain = FileRefAlloc(nullptr);
    EXPECT_EQ(rootAgain, root);
    FileRefFree(rootAgain);
    EXPECT_STREQ(FileRefName(one), "F.txt");
    EXPECT_EQ(FileRefSubCount(top, 0x30), 1);

    // Letting go of the file removes it and its unheld, now empty folders,
    // but not the held one.
    FileRefFree(one);
    EXPECT_EQ(FileRefSubCount(top, 0x30), 1);
    FileRefFree(two);
    EXPECT_EQ(FileRefSubCount(top, 0x30), 0);
    FileRefFree(top);
}

TEST(FileRef, RelativeAndPrivate)
{
    const char* program = FileSystemPath(ZEZE_SYSPATH_PROGRAM);
    ASSERT_NE(program, nullptr);
    FileRef* here = FileRefAlloc("");
    ASSERT_NE(here, nullptr);
    EXPECT_STREQ(FileRefPath(here), program);
    FileRef* rel = FileRefAlloc("no-such-entry");
    EXPECT_EQ(FileRefParent(rel), here);
    EXPECT_EQ(FileRefType(rel), 0);
    FileRefFree(rel);
    FileRefFree(here);

    TempFolder dir;
    MakeFile(dir / "x.cfg", 5);
    EXPECT_EQ(FileRefAllocPrivate((dir / "missing").c_str()), nullptr);
    FileRef* priv = FileRefAllocPrivate((dir / "x.cfg").c_str());
    ASSERT_NE(priv, nullptr);
    EXPECT_EQ(FileRefParent(priv), nullptr);
    EXPECT_EQ(priv->count, 1);
    EXPECT_EQ(priv->attr.size, 5.0);
    char date[ZEZE_FILE_TEXT_SIZE];
    ASSERT_EQ(FileDateStringBuffer((dir / "x.cfg").c_str(), date), 1);
    EXPECT_STREQ(FileDateString((dir / "x.cfg").c_str()), date);
    EXPECT_STREQ(FileRefDate(priv), date);
    EXPECT_EQ(strlen(date), 19u);
    EXPECT_EQ(FileDateString((dir / "missing").c_str()), nullptr);
    EXPECT_EQ(FileDateStringBuffer((dir / "missing").c_str(), date), 0);
    FileRefFree(priv);
}

TEST(FileRef, ScanKeepsHeldAndHonoursAge)
{
    TempFolder dir;
    MakeFile(dir / "keep.txt", 1);
    MakeFile(dir / "drop.txt", 1);
    mkdir((dir / "sub").c_str(), 0755);

    FileRef* folder = FileRefAlloc(dir.c_str());
    FileRef* file = FileRefAlloc((dir / "x.txt").c_str()); // not there yet
    EXPECT_EQ(FileRefScan(file, 0), 0);                    // not a folder
    FileRefFree(file);
    EXPECT_EQ(FileRefSubCount(folder, 0x30), 0);

    ASSERT_NE(FileRefScan(folder, 0), 0);
    EXPECT_EQ(FileRefSubCount(folder, 0x30), 3);
    EXPECT_EQ(FileRefSubCount(folder, 0x20), 1);
    EXPECT_EQ(FileRefSubCount(folder, 0x10), 2);
    FileRef* keep = FileRefAlloc((dir / "keep.txt").c_str());
    EXPECT_EQ(keep->parent, folder);
    EXPECT_EQ(keep->count, 1);

    unlink((dir / "keep.txt").c_str());
    unlink((dir / "drop.txt").c_str());
    // Within its age the scan is kept as it was.
    EXPECT_NE(FileRefScan(folder, 60000), 0);
    EXPECT_EQ(FileRefSubCount(folder, 0x30), 3);
    // A new scan drops the unheld entries; the held one stays.
    EXPECT_NE(FileRefScan(folder, 0), 0);
    EXPECT_EQ(Names(folder, 0x30), (std::vector<std::string>{"Sub", "Keep.txt"}));
    EXPECT_EQ(FileRefSubRef(folder, 0x30, 1), keep);
    FileRefFree(keep);
    // The file is gone from the disk and nobody holds it: the folder's next
    // scan drops it.
    EXPECT_NE(FileRefScan(folder, 0), 0);
    EXPECT_EQ(Names(folder, 0x30), (std::vector<std::string>{"Sub"}));
    FileRefFree(folder);
}

TEST(FileRef, SortedViews)
{
    TempFolder dir;
    MakeFile(dir / "b.png", 30);
    MakeFile(dir / "c.cfg", 10);
    MakeFile(dir / "a.txt", 20);
    MakeFile(dir / "A.txt", 5); // its own entry: names differ in case
    mkdir((dir / "zeta").c_str(), 0755);
    mkdir((dir / "alpha").c_str(), 0755);

    FileRef* folder = FileRefAlloc(dir.c_str());
    ASSERT_NE(FileRefScan(folder, 0), 0);
    EXPECT_EQ(FileRefSubCount(folder, 0x30), 6);
    EXPECT_EQ(Names(folder, 0x20), (std::vector<std::string>{"Alpha", "Zeta"}));

    std::vector<std::string> byName = Names(folder, 0x31);
    ASSERT_EQ(byName.size(), 6u);
    EXPECT_EQ(byName[0], "Alpha");
    EXPECT_EQ(byName[1], "Zeta");
    EXPECT_EQ(byName[4], "B.png");
    EXPECT_EQ(byName[5], "C.cfg");
    EXPECT_EQ(std::vector<std::string>(byName.begin() + 2, byName.begin() + 4),
              (std::vector<std::string>{"A.txt", "A.txt"}));

    // By type code: '.cfg' < '.png' < '.txt'.
    std::vector<std::string> byType = Names(folder, 0x12);
    ASSERT_EQ(byType.size(), 4u);
    EXPECT_EQ(byType[0], "C.cfg");
    EXPECT_EQ(byType[1], "B.png");
    std::vector<double> sizes;
    for (int i = 0; FileRef* e = FileRefSubRef(folder, 0x13, i); ++i)
        sizes.push_back(e->attr.size);
    EXPECT_EQ(sizes, (std::vector<double>{5, 10, 20, 30}));
    EXPECT_EQ(FileRefSubRef(folder, 0x13, 4), nullptr);
    EXPECT_EQ(FileRefSubRef(folder, 0x20, 2), nullptr);
    EXPECT_EQ(FileRefSubRef(folder, 0x31, -1), nullptr);

    // A new file makes the views stale.
    FileRef* late = FileRefAlloc((dir / "aa.txt").c_str());
    EXPECT_EQ(Names(folder, 0x11).size(), 5u);
    EXPECT_EQ(FileRefSubRef(folder, 0x10, 4), late);
    FileRefFree(late);
    FileRefFree(folder);
}

// Background scans: the file service's worker and its announcements.
struct ScanLog
{
    std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<int> workerCalls{0};
    std::atomic<bool> workerOffMain{true};
    std::atomic<int> entriesOnWorker{-1};
    std::atomic<bool> hold{false};
    std::atomic<bool> holding{false};
    std::vector<std::string> done; // "key: entries" or "key: none", on the main thread
    bool doneOffMain = false;
};

ScanLog* s_log = nullptr;

void OnWorker(void* key1, void*, FileRef* ref)
{
    s_log->workerCalls++;
    if (std::this_thread::get_id() == s_log->mainThread)
        s_log->workerOffMain = false;
    if (key1 == reinterpret_cast<void*>(1))
        s_log->entriesOnWorker = FileRefSubCount(ref, 0x30);
    s_log->holding = true;
    while (s_log->hold)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void OnDone(void* key1, void*, FileRef* ref)
{
    if (std::this_thread::get_id() != s_log->mainThread)
        s_log->doneOffMain = true;
    const std::string key = std::to_string(reinterpret_cast<uintptr_t>(key1));
    s_log->done.push_back(key + ": " + (ref ? std::to_string(FileRefSubCount(ref, 0x30)) : "none"));
    if (ref) {
        EXPECT_EQ(FileRefParent(ref), nullptr);
        FileRefFree(ref);
    }
}

// Delivers queued announcements until the condition holds (at most 5 s).
bool PumpUntil(const std::function<bool()>& condition)
{
    for (int i = 0; i < 5000; ++i) {
        PortProcessQueued();
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

void* Key(uintptr_t n)
{
    return reinterpret_cast<void*>(n);
}

class FileRefAsync : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_log = &log;
        ASSERT_EQ(NFileStartup(), 1);
    }
    void TearDown() override
    {
        log.hold = false;
        NFileShutdown();
        s_log = nullptr;
    }
    ScanLog log;
    TempFolder dir;
};

TEST_F(FileRefAsync, ScanCompletesAndIsAnnouncedOnTheMainThread)
{
    MakeFile(dir / "a.txt", 1);
    MakeFile(dir / "b.txt", 2);
    mkdir((dir / "sub").c_str(), 0755);
    ASSERT_EQ(FileRefScanAsync(dir.c_str(), nullptr, OnWorker, OnDone, Key(1), Key(0)), 1);
    ASSERT_TRUE(PumpUntil([&] { return log.done.size() == 1; }));
    EXPECT_EQ(log.done[0], "1: 3");
    EXPECT_EQ(log.entriesOnWorker, 3);
    EXPECT_TRUE(log.workerOffMain);
    EXPECT_FALSE(log.doneOffMain);

    // A missing folder or a file: the worker function is not called and the
    // done function gets no reference.
    ASSERT_EQ(FileRefScanAsync((dir / "missing").c_str(), nullptr, OnWorker, OnDone, Key(2), Key(0)), 1);
    ASSERT_EQ(FileRefScanAsync((dir / "a.txt").c_str(), nullptr, OnWorker, OnDone, Key(3), Key(0)), 1);
    ASSERT_TRUE(PumpUntil([&] { return log.done.size() == 3; }));
    std::vector<std::string> rest(log.done.begin() + 1, log.done.end());
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(rest, (std::vector<std::string>{"2: none", "3: none"}));
    EXPECT_EQ(log.workerCalls, 1);
    // A scan without a done function releases its own reference.
    ASSERT_EQ(FileRefScanAsync(dir.c_str(), nullptr, nullptr, nullptr, Key(4), Key(0)), 1);
}

std::atomic<int> s_queued{0};

TEST_F(FileRefAsync, AbortAndClearEvents)
{
    PortSetTickle([] { s_queued++; });
    s_queued = 0;
    // The first scan holds the worker while the others wait in the list.
    log.hold = true;
    ASSERT_EQ(FileRefScanAsync(dir.c_str(), nullptr, OnWorker, OnDone, Key(9), Key(0)), 1);
    for (int i = 0; i < 500 && !log.holding; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(log.holding);
    FileRefScanAsync(dir.c_str(), nullptr, nullptr, OnDone, Key(5), Key(1));
    FileRefScanAsync(dir.c_str(), nullptr, nullptr, OnDone, Key(5), Key(2));
    FileRefScanAsync(dir.c_str(), nullptr, nullptr, OnDone, Key(6), Key(1));
    FileRefScanAsync(dir.c_str(), nullptr, nullptr, OnDone, Key(7), Key(1));
    EXPECT_EQ(FileRefScanAsyncAbort(Key(5), Key(2)), 1);
    EXPECT_EQ(FileRefScanAsyncAbort(Key(5), nullptr), 1);
    EXPECT_EQ(FileRefScanAsyncAbort(Key(5), nullptr), 0);
    log.hold = false;

    // Wait until the three remaining scans have queued their announcements,
    // then drop one before it is delivered.
    for (int i = 0; i < 5000 && s_queued < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(s_queued, 3);
    FileRefScanAsyncClearEvents(Key(6), nullptr);
    PortProcessQueued();
    std::sort(log.done.begin(), log.done.end());
    EXPECT_EQ(log.done, (std::vector<std::string>{"7: 0", "9: 0"}));
    PortSetTickle(nullptr);
}

} // namespace
