// Safe saves: the file replaced in one step, durable, with its permissions,
// through links or refusing them, and the old file kept on every failure.
#include <gtest/gtest.h>

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <sollum/stream.h>
#include <sollum/zezecall.h>
#include <sollum/zezesave.h>

#include "fault_points.h"
#include "fault_sweep.h"
#include "file_test_util.h"

namespace {

ZTresult Save(const std::string& path, const std::string& text, int flags = 0)
{
    ZTresult code = ZTe_OK;
    FileSave* save = FileSaveBegin(path.c_str(), flags, &code);
    if (!save)
        return code;
    if (fwrite(text.data(), 1, text.size(), FileSaveStream(save)) != text.size()) {
        FileSaveAbort(save);
        return ZTe_IO_ERROR;
    }
    return FileSaveCommit(save);
}

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

mode_t ModeOf(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

TEST(ZezeSave, ReplacesTheFileAndKeepsItsPermissions)
{
    TempFolder dir;
    const std::string file = dir / "prefs.cfg";
    WriteFile(file, "old");
    chmod(file.c_str(), 0600);
    EXPECT_EQ(Save(file, "new contents"), ZTe_OK);
    EXPECT_EQ(ReadFile(file), "new contents");
    EXPECT_EQ(ModeOf(file) & 07777, 0600u);
    chmod(file.c_str(), 0640);
    EXPECT_EQ(Save(file, "again"), ZTe_OK);
    EXPECT_EQ(ModeOf(file) & 07777, 0640u);
    // A new file gets the usual permissions.
    const mode_t mask = umask(022);
    EXPECT_EQ(Save(dir / "fresh", "x"), ZTe_OK);
    umask(mask);
    EXPECT_EQ(ModeOf(dir / "fresh") & 07777, 0644u);
    EXPECT_EQ(Names(dir.str()), (std::vector<std::string>{"fresh", "prefs.cfg"})) << "no temporary file left";
}

TEST(ZezeSave, WritesThroughLinksToTheirTarget)
{
    TempFolder dir;
    mkdir((dir / "real").c_str(), 0755);
    WriteFile(dir / "real/target.cfg", "old");
    chmod((dir / "real/target.cfg").c_str(), 0600);
    symlink("real/target.cfg", (dir / "relative").c_str());
    symlink((dir / "relative").c_str(), (dir / "chain").c_str());
    symlink("nowhere.cfg", (dir / "real/dangling").c_str());
    EXPECT_EQ(Save(dir / "chain", "through two links"), ZTe_OK);
    EXPECT_TRUE(S_ISLNK(ModeOf(dir / "chain")));
    EXPECT_TRUE(S_ISLNK(ModeOf(dir / "relative")));
    EXPECT_EQ(ReadFile(dir / "real/target.cfg"), "through two links");
    EXPECT_EQ(ModeOf(dir / "real/target.cfg") & 07777, 0600u);
    // A link to a file not yet made makes the file.
    EXPECT_EQ(Save(dir / "real/dangling", "made"), ZTe_OK);
    EXPECT_TRUE(S_ISLNK(ModeOf(dir / "real/dangling")));
    EXPECT_EQ(ReadFile(dir / "real/nowhere.cfg"), "made");
    // A loop of links is refused.
    symlink("loop2", (dir / "loop1").c_str());
    symlink("loop1", (dir / "loop2").c_str());
    EXPECT_EQ(Save(dir / "loop1", "x"), ZTe_NOACCESS);
}

TEST(ZezeSave, NoFollowRefusesEveryPathThatCrossesALink)
{
    TempFolder dir;
    mkdir((dir / "pkg").c_str(), 0755);
    mkdir((dir / "outside").c_str(), 0755);
    WriteFile(dir / "outside/victim", "keep");
    symlink((dir / "outside").c_str(), (dir / "pkg/folderlink").c_str());
    symlink((dir / "outside/victim").c_str(), (dir / "pkg/filelink").c_str());
    for (const char* name : {"pkg/folderlink/victim", "pkg/filelink", "pkg/folderlink/new"})
        EXPECT_EQ(Save(dir / name, "evil", FILE_SAVE_NOFOLLOW), ZTe_NOACCESS) << name;
    EXPECT_EQ(ReadFile(dir / "outside/victim"), "keep");
    EXPECT_EQ(Names(dir / "outside"), std::vector<std::string>{"victim"});
    EXPECT_TRUE(S_ISLNK(ModeOf(dir / "pkg/filelink")));
    // Paths without links are saved.
    EXPECT_EQ(Save(dir / "pkg/./inside", "fine", FILE_SAVE_NOFOLLOW), ZTe_OK);
    EXPECT_EQ(ReadFile(dir / "pkg/inside"), "fine");
}

TEST(ZezeSave, RefusedTargets)
{
    TempFolder dir;
    mkdir((dir / "sub").c_str(), 0755);
    EXPECT_EQ(Save(dir / "missing/file", "x"), ZTe_NOTFOUND);
    EXPECT_EQ(Save(dir / "sub", "x"), ZTe_NOACCESS) << "a folder is not replaced by a file";
    EXPECT_EQ(Save("", "x"), ZTe_INVALIDARG);
    EXPECT_EQ(FileSaveBegin(nullptr, 0, nullptr), nullptr);
    FileSaveAbort(nullptr);
    // Given up: the old file stays, and nothing else.
    WriteFile(dir / "kept", "old");
    FileSave* save = FileSaveBegin((dir / "kept").c_str(), 0, nullptr);
    ASSERT_NE(save, nullptr);
    fputs("half", FileSaveStream(save));
    FileSaveAbort(save);
    EXPECT_EQ(ReadFile(dir / "kept"), "old");
    EXPECT_EQ(Names(dir.str()), (std::vector<std::string>{"kept", "sub"}));
}

// The data reaches the disk before the rename, and the folder after it.
std::vector<std::string> g_calls;

TEST(ZezeSave, FlushesTheFileBeforeTheRenameAndTheFolderAfter)
{
    TempFolder dir;
    g_calls.clear();
    zezeCalls.fsync = [](int fd) {
        struct stat st;
        fstat(fd, &st);
        g_calls.push_back(S_ISDIR(st.st_mode) ? "fsync folder" : "fsync file");
        return ZEZE_CallDefaults()->fsync(fd);
    };
    zezeCalls.renameat2 = [](int a, const char* from, int b, const char* to, unsigned flags) {
        g_calls.push_back("rename");
        return ZEZE_CallDefaults()->renameat2(a, from, b, to, flags);
    };
    const ZTresult code = Save(dir / "f", "data");
    zezeCalls = *ZEZE_CallDefaults();
    EXPECT_EQ(code, ZTe_OK);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"fsync file", "rename", "fsync folder"}));
}

// Every step of a save failing in turn: the old file whole, or the new one
// whole, and never a temporary file left behind.
TEST(ZezeSave, EveryFailingStepKeepsTheOldFile)
{
    TempFolder dir;
    const std::string file = dir / "scene.ovs";
    const std::string big(200000, 'n'); // more than one buffer of writes
    int failures = 0;
    for (long n = 1;; ++n) {
        WriteFile(file, "old");
        ZTresult code;
        bool fired;
        {
            FaultPoints faults(FaultKind::Io, n);
            code = Save(file, big);
            fired = faults.fired();
        }
        if (!fired) {
            EXPECT_EQ(code, ZTe_OK);
            EXPECT_EQ(ReadFile(file), big);
            break;
        }
        ++failures;
        const std::string now = ReadFile(file);
        EXPECT_TRUE(now == "old" || (now == big && code != ZTe_OK)) << "point " << n << ": " << now.size();
        if (code == ZTe_OK) {
            EXPECT_EQ(now, big) << n;
        }
        EXPECT_EQ(Names(dir.str()), std::vector<std::string>{"scene.ovs"}) << "point " << n;
    }
    EXPECT_GE(failures, 5) << "open, write, flush, sync, close and rename can each fail";
}

TEST(ZezeSave, StreamsSaveThroughTheHelper)
{
    TempFolder dir;
    const std::string file = dir / "out.tga";
    WriteFile(file, "old");
    chmod(file.c_str(), 0600);
    WriteStream* w = FileStrmWriteSave(file.c_str(), 0, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->write(w, "abcdef", 6), 0);
    EXPECT_EQ(w->seek(w, 1), 0);
    EXPECT_EQ(w->write(w, "X", 1), 0);
    EXPECT_EQ(ReadFile(file), "old") << "nothing changes before the commit";
    EXPECT_EQ(FileStrmWriteCommit(w), ZTe_OK);
    EXPECT_EQ(ReadFile(file), "aXcdef");
    EXPECT_EQ(ModeOf(file) & 07777, 0600u);
    // Destroyed without a commit: given up.
    w = FileStrmWriteSave(file.c_str(), 0, nullptr);
    ASSERT_NE(w, nullptr);
    w->write(w, "zz", 2);
    StrmWriteDestroy(w);
    EXPECT_EQ(ReadFile(file), "aXcdef");
    EXPECT_EQ(Names(dir.str()), std::vector<std::string>{"out.tga"});
    ZTresult code = ZTe_OK;
    EXPECT_EQ(FileStrmWriteSave((dir / "no/such").c_str(), 0, &code), nullptr);
    EXPECT_EQ(code, ZTe_NOTFOUND);
}

} // namespace

// The fault sweeps run exactly the tests a plain run runs: Google Test's
// filter and its rule for disabled suites and tests.
TEST(FaultSweep, RunsTheTestsAPlainRunRuns)
{
    // A name with the prefix that turns it off in a plain run.
    const auto off = [](const char* name) { return std::string(kFaultSweepOffPrefix) + name; };
    struct Case
    {
        std::string suite;
        std::string test;
        std::string filter;
        bool alsoRunDisabled;
        bool runs;
    };
    const Case cases[] = {
        {"Save", "Atomic", "*", false, true},
        {"Save", off("Atomic"), "*", false, false},
        {off("Save"), "Atomic", "*", false, false},
        {"Save", off("Atomic"), "*", true, true},
        {"Save", "NOT_" + off("Atomic"), "*", false, true},
        {"Save", "Atomic", "Save.*", false, true},
        {"Save", "Atomic", "Load.*", false, false},
        {"Save", "Atomic", "*-Save.Atomic", false, false},
        {"Save", "Atomic", "-Load.*", false, true},
        {"Save", off("Atomic"), "Save." + off("Atomic"), false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FaultSweepRunsTest(c.suite, c.test, c.filter, c.alsoRunDisabled), c.runs)
            << c.suite << "." << c.test << " with " << c.filter;
}
