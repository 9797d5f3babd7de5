// Installation by package.zt against the fake engine: the five passes and
// their folders, items and sources that end a walk, entry lookup, kits,
// the platform rule, the overwrite question, entry times, names and links
// that would leave the install folder, damaged and oversized entries, and
// agreement with zip and unzip.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <loader_fixture.h>

namespace {

using archivemake::File;

time_t ModTime(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

// Every path below a folder, sorted ("a/", "a/b.cfg"), links not followed.
void List(const std::string& root, const std::string& prefix, Lines& out)
{
    DIR* d = opendir((root + "/" + prefix).c_str());
    if (!d)
        return;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st;
        lstat((root + "/" + prefix + name).c_str(), &st);
        if (S_ISDIR(st.st_mode)) {
            out.push_back(prefix + name + "/");
            List(root, prefix + name + "/", out);
        } else {
            out.push_back(prefix + name);
        }
    }
    closedir(d);
    std::sort(out.begin(), out.end());
}

class Installs : public PackageLoads
{
protected:
    Lines Tree() const
    {
        Lines out;
        List(Root(), "", out);
        return out;
    }
    std::string Installed(const std::string& where) const
    {
        return "info: File installed: " + Root() + "/" + where + "\n";
    }
    using PackageLoads::Installed;
    std::string ReadInstalled(const std::string& relative) const { return PackageLoads::Installed(relative); }
};

TEST_F(Installs, PassesRunInTheirOrderIntoTheirFoldersWhateverTheDocumentOrder)
{
    const std::string manifest = Manifest(Item("kit", "K", {"kit/"}) + Item("plugin", "p.cfg", {"p"})
                                          + Item("readme", "r", {"r"}) + Item("script", "s.py", {"s"})
                                          + Item("config", "c.cfg", {"c"}) + Item("asset", "a.bin", {"a"}));
    ZTresult run = Load(Package({File("a", "A"), File("c", "C"), File("s", "S"), File("p", "P"),
                                 File("r", "R"), File("kit/k.cfg", "K")},
                                manifest));
    EXPECT_EQ(run, ZTe_OK);
    EXPECT_EQ(Tree(),
              (Lines{"asset/", "asset/a.bin", "configs/", "configs/K/", "configs/K/kit/",
                     "configs/K/kit/k.cfg", "configs/c.cfg", "configs/p.cfg", "scripts/", "scripts/s.py"}));
    EXPECT_EQ(Log(),
              (Lines{Installed("asset/a.bin"), Installed("configs/c.cfg"), Installed("scripts/s.py"),
                     Installed("configs/p.cfg"), Installed("configs/K/kit/k.cfg"),
                     "info: Package installed successfully."}));
}

TEST_F(Installs, AnItemWithoutTargetEndsItsPassAndAMissingSourceEndsItsItem)
{
    const std::string manifest =
        Manifest(Item("asset", "1", {"a"}) + "<asset><source>b</source></asset>" + Item("asset", "3", {"a"})
                 + Item("config", "c1", {"missing", "c"}) + Item("config", "c2", {"c"})
                 + Item("script", "s", {"<source platform=\"Win64\">missing</source>", "s", "s2"}));
    Load(Package({File("a", "A"), File("b", "B"), File("c", "C"), File("s", "S"), File("s2", "S2")},
                 manifest));
    EXPECT_EQ(Tree(), (Lines{"asset/", "asset/1", "configs/", "configs/c2", "scripts/", "scripts/s"}));
    EXPECT_EQ(ReadInstalled("scripts/s"), "S") << "the second source found the file there";
    const Lines log = Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "info: File already exists.\n"), log.end())
        << "s2 asked about";
}

TEST_F(Installs, PlainSourcesAreFoundInAnyCaseKitPrefixesOnlyInTheirOwn)
{
    const std::string manifest = Manifest(Item("script", "tool.py", {"Scripts/Tool.PY"})
                                          + Item("kit", "upper", {"Kit/"}) + Item("kit", "lower", {"kit/"}));
    Load(Package({File("scripts/tool.py", "print(1)"), File("kit/a.cfg", "a")}, manifest));
    EXPECT_EQ(ReadInstalled("scripts/tool.py"), "print(1)");
    EXPECT_EQ(Tree(),
              (Lines{"asset/", "configs/", "configs/lower/", "configs/lower/kit/", "configs/lower/kit/a.cfg",
                     "scripts/", "scripts/tool.py"}));
}

TEST_F(Installs, KitsTakeEveryEntryOfTheirPrefixAndKeepItsFolders)
{
    const std::string manifest = Manifest(Item("kit", "MyKit", {"mykit/"}) + Item("kit", "All", {"<source/>"})
                                          + Item("kit", "Deep", {"deep/", "mykit/a/"}));
    Load(Package({File("mykit/", ""), File("mykit/a/", ""), File("mykit/a/b.cfg", "b"),
                  File("mykit/top.cfg", "t"), File("sub/", ""), File("sub/index.xml", "i"), File("deep/", ""),
                  File("deep/x.cfg", "x"), File("deep/n/o/p.cfg", "p"), File("deep/z.cfg", "z")},
                 manifest));
    Lines tree = Tree();
    const Lines want = {"asset/",
                        "configs/",
                        "configs/All/",
                        "configs/All/deep/",
                        "configs/All/deep/x.cfg",
                        "configs/Deep/",
                        "configs/Deep/deep/",
                        "configs/Deep/deep/x.cfg",
                        "configs/MyKit/",
                        "configs/MyKit/mykit/",
                        "configs/MyKit/mykit/a/",
                        "configs/MyKit/mykit/a/b.cfg",
                        "configs/MyKit/mykit/top.cfg",
                        "scripts/"};
    // The empty prefix takes everything but the root manifest, in archive
    // order, up to the first file in a folder that has no entry.
    for (const char* all : {"configs/All/mykit/", "configs/All/mykit/a/", "configs/All/mykit/a/b.cfg",
                            "configs/All/mykit/top.cfg", "configs/All/sub/", "configs/All/sub/index.xml"})
        EXPECT_NE(std::find(tree.begin(), tree.end(), all), tree.end()) << all;
    for (const std::string& w : want)
        EXPECT_NE(std::find(tree.begin(), tree.end(), w), tree.end()) << w;
    EXPECT_FALSE(Exists("configs/All/index.xml"));
    EXPECT_TRUE(Exists("configs/All/deep/x.cfg"));
    EXPECT_FALSE(Exists("configs/All/deep/z.cfg"));
    EXPECT_FALSE(Exists("configs/Deep/deep/z.cfg")) << "the failure at n/o/p.cfg ended the source";
    EXPECT_FALSE(Exists("configs/Deep/mykit")) << "and the item's later sources";
}

TEST_F(Installs, OnlySourcesForThisSystemAreInstalled)
{
    const std::string manifest =
        Manifest(Item("asset", "plain",
                      {"<source platform=\"Win32\">w32</source>", "<source platform=\"Win64\">w64</source>",
                       "<source platform=\"MacOSX\">mac</source>", "<source platform=\"win32\">w32</source>",
                       "<source platform=\"Linux\">lin</source>", "<source>none</source>"}));
    const std::vector<Entry> entries = {File("w32", "W32"), File("w64", "W64"), File("mac", "MAC"),
                                        File("lin", "LIN"), File("none", "NONE")};
    ztfake::PlatformService& platform = engine.service<ztfake::PlatformService>();
    Load(Package(entries, manifest));
    EXPECT_EQ(ReadInstalled("asset/plain"), "NONE") << "OSType stays 0 here";
    EXPECT_EQ(Log(), (Lines{Installed("asset/plain"), "info: Package installed successfully."}));

    platform.setOSType(ZT_OSTYPE_WINDOWS);
    io.clear();
    dialogs.answer(ZT_MSG_YES);
    Load(Package(entries,
                 Manifest(Item(
                     "asset", "plain",
                     {"<source platform=\"Win32\">w32</source>", "<source platform=\"Win64\">w64</source>"})),
                 "win.lpk"));
    EXPECT_EQ(ReadInstalled("asset/plain"), "W32");
}

TEST_F(Installs, TheOverwriteQuestionDecidesForEachFile)
{
    struct Case
    {
        const char* what;
        std::vector<ZTresult> answers; // one per question put
        Lines kept;                    // existing files left as they were
        size_t declined;               // questions answered with a refusal
        bool nextSource;               // the item's second source was visited
    } cases[] = {
        {"yes", {ZT_MSG_YES, ZT_MSG_YES, ZT_MSG_YES}, {}, 0, true},
        {"yes to all", {ZT_MSG_YESTOALL}, {}, 0, true},
        {"no", {ZT_MSG_NO, ZT_MSG_YES, ZT_MSG_NO}, {"1.cfg", "3.cfg"}, 2, false},
        {"no to all", {ZT_MSG_NOTOALL}, {"1.cfg", "2.cfg", "3.cfg"}, 1, true},
        {"cancel", {ZT_MSG_CANCEL}, {"1.cfg", "2.cfg", "3.cfg"}, 1, false},
        {"no dialog", {}, {"1.cfg", "2.cfg", "3.cfg"}, 1, false},
    };
    const std::string path = Package({File("kit/1.cfg", "new"), File("kit/2.cfg", "new"),
                                      File("kit/3.cfg", "new"), File("extra/e.cfg", "e")},
                                     Manifest(Item("kit", "K", {"kit/", "extra/"})));
    ASSERT_EQ(system(("mkdir -p '" + Root() + "/configs/K/kit' '" + Root() + "/configs/K/extra'").c_str()),
              0);
    for (const Case& c : cases) {
        for (const char* f : {"1.cfg", "2.cfg", "3.cfg"})
            dir.write(std::string("install/configs/K/kit/") + f, "old");
        unlink((Root() + "/configs/K/extra/e.cfg").c_str());
        for (ZTresult a : c.answers)
            dialogs.answer(a);
        const size_t asked = dialogs.shown().size();
        io.clear();
        EXPECT_EQ(Load(path), ZTe_OK) << c.what;
        EXPECT_EQ(dialogs.shown().size() - asked, std::max<size_t>(c.answers.size(), 1)) << c.what;
        for (const char* f : {"1.cfg", "2.cfg", "3.cfg"}) {
            const bool kept = std::find(c.kept.begin(), c.kept.end(), f) != c.kept.end();
            EXPECT_EQ(ReadInstalled(std::string("configs/K/kit/") + f), kept ? "old" : "new")
                << c.what << " " << f;
        }
        EXPECT_EQ(Exists("configs/K/extra/e.cfg"), c.nextSource) << c.what;
        const Lines log = Log();
        EXPECT_EQ(size_t(std::count(log.begin(), log.end(), "info: File already exists.\n")), c.declined)
            << c.what;
    }
    const ztfake::DialogService::Shown& q = dialogs.shown().front();
    EXPECT_EQ(q.code, ZT_MSG_YESNOALL);
    EXPECT_EQ(q.table, "package.file.overwrite.dialog");
    EXPECT_EQ(q.key, "FileSaveOverwriteBody");
    EXPECT_EQ(q.arguments.at(1), Root() + "/configs/K/kit/1.cfg");
    EXPECT_EQ(q.title, "@package.file.overwrite.dialog@FileSaveOverwriteTitle@");
}

TEST_F(Installs, YesToAllHoldsForOneKitSourceAndNeverForAPlainItem)
{
    ASSERT_EQ(system(("mkdir -p '" + Root() + "/configs/A/kit' '" + Root() + "/configs/B/kit'").c_str()), 0);
    for (const char* f : {"A/kit/1", "A/kit/2", "B/kit/1", "p1", "p2"})
        dir.write(std::string("install/configs/") + f, "old");
    dialogs.answer(ZT_MSG_YESTOALL); // A/kit/1, and A/kit/2 without a question
    dialogs.answer(ZT_MSG_NO);       // B/kit/1: the next kit asks again
    dialogs.answer(ZT_MSG_YESTOALL); // p1
    dialogs.answer(ZT_MSG_NO);       // p2: asked again
    Load(Package({File("kit/1", "new"), File("kit/2", "new"), File("p", "new")},
                 Manifest(Item("kit", "A", {"kit/"}) + Item("kit", "B", {"kit/"})
                          + Item("config", "p1", {"p"}) + Item("config", "p2", {"p"}))));
    EXPECT_EQ(dialogs.shown().size(), 4u);
    EXPECT_EQ(ReadInstalled("configs/A/kit/2"), "new");
    EXPECT_EQ(ReadInstalled("configs/B/kit/1"), "old");
    EXPECT_EQ(ReadInstalled("configs/p1"), "new");
    EXPECT_EQ(ReadInstalled("configs/p2"), "old");
}

TEST_F(Installs, HeadlessExistingFilesStayAndNewOnesAreInstalled)
{
    dir.write("install/scripts/drop.py", "the user's");
    chmod((Root() + "/scripts/drop.py").c_str(), 0); // unreadable: still there
    const std::string manifest = Manifest(Item("script", "drop.py", {"d"}) + Item("script", "new.py", {"n"}));
    ZTresult run = Load(Package({File("d", "evil"), File("n", "fresh")}, manifest));
    EXPECT_EQ(run, ZTe_OK);
    chmod((Root() + "/scripts/drop.py").c_str(), 0644);
    EXPECT_EQ(ReadInstalled("scripts/drop.py"), "the user's");
    EXPECT_EQ(ReadInstalled("scripts/new.py"), "fresh");
    EXPECT_EQ(dialogs.shown().size(), 1u) << "asked, and no dialog could be shown";
    EXPECT_EQ(Log(),
              (Lines{"info: File already exists.\n", Installed("scripts/new.py"),
                     "info: Package installed successfully."}));
    // A second package is read whole again: nothing of the first remains.
    run = Load(Package({File("n", "other")}, Manifest(Item("script", "third.py", {"n"})), "second.lpk"));
    EXPECT_EQ(ReadInstalled("scripts/third.py"), "other");
}

TEST_F(Installs, AnInstalledFileCarriesTheEntrysTimeAsLocalTime)
{
    Entry e = File("a", "timed");
    e.year = 2020, e.month = 7, e.day = 14, e.hour = 13, e.minute = 45, e.second = 30;
    Load(Package({e}, Manifest(Item("asset", "a", {"a"}))));
    struct tm local
    {};
    local.tm_year = 120, local.tm_mon = 6, local.tm_mday = 14, local.tm_hour = 13, local.tm_min = 45,
    local.tm_sec = 30, local.tm_isdst = -1;
    EXPECT_EQ(ModTime(Root() + "/asset/a"), mktime(&local));
}

TEST_F(Installs, NamesThatLeaveTheInstallFolderInstallNothing)
{
    ASSERT_EQ(mkdir(dir.path("victim").c_str(), 0777), 0);
    const std::string manifest = Manifest(
        Item("asset", "../../victim/x", {"a"}) + Item("asset", dir.path("victim/abs"), {"a"})
        + Item("asset", "..\\..\\victim\\y", {"a"}) + Item("asset", "C:x", {"a"}) + Item("asset", "ok", {"a"})
        + Item("kit", "K", {"mykit/", "other/"}) + Item("kit", "L", {"../", "other/"}));
    Load(Package({File("a", "A"), File("mykit/1.cfg", "1"), File("mykit/../../../victim/z", "Z"),
                  File("mykit/2.cfg", "2"), File("other/o.cfg", "o")},
                 manifest));
    Lines victim;
    List(dir.path("victim"), "", victim);
    EXPECT_EQ(victim, Lines{});
    EXPECT_EQ(Tree(),
              (Lines{"asset/", "asset/ok", "configs/", "configs/K/", "configs/K/mykit/",
                     "configs/K/mykit/1.cfg", "scripts/"}))
        << "the refused entry ended the kit source, and its item";
}

TEST_F(Installs, LinksInTheInstallTreeAreNeverFollowed)
{
    ASSERT_EQ(mkdir(dir.path("victim").c_str(), 0777), 0);
    dir.write("victim/target.cfg", "theirs");
    ASSERT_EQ(symlink(dir.path("victim").c_str(), (Root() + "/configs/hop").c_str()), 0);
    ASSERT_EQ(symlink(dir.path("victim/target.cfg").c_str(), (Root() + "/configs/alias.cfg").c_str()), 0);
    Load(Package({File("a", "A"), File("kit/x.cfg", "X")},
                 Manifest(Item("config", "hop/target.cfg", {"a"}) + Item("config", "alias.cfg", {"a"})
                          + Item("config", "hop/new.cfg", {"a"}) + Item("kit", "hop", {"kit/"}))));
    Lines victim;
    List(dir.path("victim"), "", victim);
    EXPECT_EQ(victim, Lines{"target.cfg"});
    EXPECT_EQ(dir.read("victim/target.cfg"), "theirs");
    struct stat st;
    ASSERT_EQ(lstat((Root() + "/configs/alias.cfg").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(Installs, DamagedOrOversizedEntriesNeverReplaceAFile)
{
    Entry bad = File("bad", "corrupt data");
    bad.stored = true;
    bad.declaredCrc = 7;
    Entry liar = File("liar", std::string(20000, 'x'));
    liar.stored = true;
    liar.declaredSize = 10;
    dir.write("install/asset/bad", "the user's");
    dialogs.answer(ZT_MSG_YES);
    Load(Package({bad, liar, File("empty", ""), File(std::string(1100, 'n'), "long")},
                 Manifest(Item("asset", "bad", {"bad"}) + Item("asset", "liar", {"liar"})
                          + Item("asset", "empty", {"empty"}) + Item("kit", "K", {"nnn"}))));
    EXPECT_EQ(ReadInstalled("asset/bad"), "the user's");
    EXPECT_EQ(Tree(), (Lines{"asset/", "asset/bad", "configs/", "configs/K/", "configs/K/nnn/", "scripts/"}))
        << "nothing written for the liar, the empty entry and the over-long name; no temporary file";
    EXPECT_EQ(Log(),
              (Lines{"error: Error in ZIP file.\n", "error: Error in ZIP file.\n",
                     "info: Package installed successfully."}));
}

TEST_F(Installs, EntriesAreInstalledAsUnzipExtractsThem)
{
    // Files with even seconds, as a DOS time holds them.
    ASSERT_EQ(mkdir(dir.path("src").c_str(), 0777), 0);
    dir.write(
        "src/index.xml",
        Manifest(Item("asset", "model.bin", {"model.bin"}) + Item("config", "deep.cfg", {"conf/deep.cfg"})));
    std::string binary;
    for (int i = 0; i < 70000; ++i)
        binary.push_back(static_cast<char>((i * 7919) >> 3));
    dir.write("src/model.bin", binary);
    ASSERT_EQ(mkdir(dir.path("src/conf").c_str(), 0777), 0);
    dir.write("src/conf/deep.cfg", std::string(5000, 'c'));
    const std::string src = dir.path("src");
    ASSERT_EQ(system(("cd '" + src
                      + "' && touch -d '2022-05-06 07:08:10' index.xml model.bin conf/deep.cfg"
                        " && zip -q -r ../made.lpk index.xml model.bin conf && mkdir ../out"
                        " && unzip -q -o ../made.lpk -d ../out")
                         .c_str()),
              0)
        << "zip and unzip: scripts/setup.sh installs them";
    EXPECT_EQ(Load(dir.path("made.lpk")), ZTe_OK);
    EXPECT_EQ(ReadInstalled("asset/model.bin"), dir.read("out/model.bin"));
    EXPECT_EQ(ReadInstalled("configs/deep.cfg"), dir.read("out/conf/deep.cfg"));
    EXPECT_EQ(ModTime(Root() + "/asset/model.bin"), ModTime(dir.path("out/model.bin")));
    EXPECT_EQ(ModTime(Root() + "/configs/deep.cfg"), ModTime(dir.path("out/conf/deep.cfg")));
}

} // namespace
