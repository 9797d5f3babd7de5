// Configuration database: declaring parms, value text forms, copy-on-write
// changes in a fresh user database, hashes and lists, sync functions and
// partial invalidation.
#include <gtest/gtest.h>

#include <locale.h>
#include <string.h>

#include <string>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/config.h>
#include <sollum/debug.h>
#include <sollum/scan.h>

#include "capture.h"
#include "config_test_util.h"

namespace {

class ConfDb : public ConfFolders
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ConfFolders::SetUp());
        ASSERT_NO_FATAL_FAILURE(StartFresh());
        ConfigMasterEnable();
    }

    // Sets an atom of a new top-level parm with the signature and answers its text.
    template <class... Args>
    std::string Written(const char* signature, Args... args)
    {
        const std::string parmName = "v" + std::to_string(++counter);
        ConfigParm* p = ConfigAddParm(nullptr, parmName.c_str(), CONFIG_ATOM, signature);
        if (hints)
            ConfigParmSetHint(p, 0, hints);
        ConfigValue* v = ConfigFindAtom(nullptr, p, 1);
        EXPECT_EQ(ConfigSet(v, args...), 1);
        last = v;
        const char* t = ConfigRawGet(v);
        return t ? t : "(null)";
    }

    int counter = 0;
    const TextHint* hints = nullptr;
    ConfigValue* last = nullptr;
};

TEST_F(ConfDb, FreshDatabaseGetsTheDefaultImports)
{
    EXPECT_EQ(ConfigHasUserConfig(), 0);
    ASSERT_EQ(ConfigBasisCount(), 4);
    EXPECT_STREQ(ConfigBasisByIndex(0), "resource:");
    EXPECT_STREQ(ConfigBasisByIndex(1), "module:Scripts");
    EXPECT_STREQ(ConfigBasisByIndex(2), "user:Configs");
    EXPECT_STREQ(ConfigBasisByIndex(3), "user:Scripts");
    // The folders of the last three are made.
    EXPECT_EQ(FileTestType((tmp / "module/Scripts").c_str()), 2);
    EXPECT_EQ(FileTestType((tmp / "user/Configs").c_str()), 2);
    EXPECT_EQ(FileTestType((tmp / "user/Scripts").c_str()), 2);
    EXPECT_STREQ(ConfigGetDatabase(), (tmp / "prefs/TEST.CFG").c_str());
}

TEST_F(ConfDb, DeclaringParms)
{
    ConfigParm* a = ConfigAddParm(nullptr, "Alpha", CONFIG_ATOM, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ConfigAddParm(nullptr, "alpha", CONFIG_ATOM, nullptr), a); // same kind, no signature
    EXPECT_EQ(ConfigAddParm(nullptr, "ALPHA", CONFIG_LIST, nullptr), nullptr);
    ConfigParm* b = ConfigAddParm(a, "beta", CONFIG_HASH, "si");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(ConfigAddParm(a, "beta", CONFIG_HASH, "si"), nullptr); // a signature twice
    EXPECT_EQ(ConfigAddParm(a, "beta", CONFIG_HASH, nullptr), nullptr);
    EXPECT_EQ(ConfigFindParm(nullptr, "alpha.BETA"), b);
    EXPECT_EQ(ConfigFindParm(nullptr, "ALPHA/beta"), b);
    EXPECT_EQ(ConfigFindParm(a, "beta"), b);
    EXPECT_EQ(ConfigFindParm(nullptr, "alpha.gamma"), nullptr);
    EXPECT_EQ(ConfigParmType(b), CONFIG_HASH);
    EXPECT_EQ(ConfigParmCount(a), 1);
    EXPECT_EQ(ConfigParmByIndex(a, 0), b);
    EXPECT_EQ(ConfigParmByIndex(a, 1), nullptr);
    EXPECT_EQ(ConfigLookupAtom(nullptr, "alpha.nothing", 1), nullptr);
}

const TextHint kChoices[] = {{1, "one"}, {2, "two"}, {0, nullptr}};

TEST_F(ConfDb, ValueTextForms)
{
    EXPECT_EQ(Written("f", 1.5), "1.5");
    EXPECT_EQ(Written("f", 1.0 / 3.0), "0.3333333");
    EXPECT_EQ(Written("i", 3), "3");
    EXPECT_EQ(Written("si", "a b", 3), "\"a b\" 3");
    EXPECT_EQ(Written("s", "a b"), "a b");
    EXPECT_EQ(Written("ts", "word", "rest of it"), "word rest of it");
    EXPECT_EQ(Written("x", 0x4D4F3344u), "'MO3D'");
    EXPECT_EQ(Written("x", 1u), "1");
    EXPECT_EQ(Written("x", 0x80414243u), "80414243");
    EXPECT_EQ(Written("fff", 1.0, 0.5, -2.0), "1 0.5 -2");
    hints = kChoices;
    EXPECT_EQ(Written("i", 2), "two");
    int32_t i = 0;
    EXPECT_EQ(ConfigGet(last, &i), 1);
    EXPECT_EQ(i, 2);
}

// Numbers in the files do not follow the user's locale: a decimal comma
// locale writes and reads the same text.
TEST_F(ConfDb, NumbersIgnoreTheProcessLocale)
{
    // scripts/setup.sh makes the de_DE.UTF-8 locale, so the check always runs.
    ASSERT_TRUE(setlocale(LC_NUMERIC, "de_DE.UTF-8") || setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        << "no locale with a decimal comma: scripts/setup.sh makes de_DE.UTF-8";
    const std::string one = Written("f", 1.5);
    const std::string three = Written("fff", 0.25, -2.5, 1e-9);
    double a = 0, b = 0, c = 0;
    const int read = ConfigGet(last, &a, &b, &c);
    setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(one, "1.5");
    EXPECT_EQ(three, "0.25 -2.5 1e-09");
    EXPECT_EQ(read, 1);
    EXPECT_EQ(a, 0.25);
    EXPECT_EQ(b, -2.5);
    EXPECT_EQ(c, 1e-9);
}

TEST_F(ConfDb, ValuesReadBack)
{
    Written("sifx", "a \"b\" c", -7, 2.25, 0x4D4F3344u);
    const char* s = nullptr;
    int32_t i = 0;
    double f = 0;
    uint32_t x = 0;
    ASSERT_EQ(ConfigGet(last, &s, &i, &f, &x), 1);
    EXPECT_STREQ(s, "a \"b\" c");
    EXPECT_EQ(i, -7);
    EXPECT_EQ(f, 2.25);
    EXPECT_EQ(x, 0x4D4F3344u);
    EXPECT_EQ(ConfigGet(last, nullptr, nullptr, nullptr, nullptr), 1);

    Written("tss", "one", "two words", "the rest  kept");
    const char *t = nullptr, *s1 = nullptr, *s2 = nullptr;
    ASSERT_EQ(ConfigGet(last, &t, &s1, &s2), 1);
    EXPECT_STREQ(t, "one");
    EXPECT_STREQ(s1, "two words");
    EXPECT_STREQ(s2, "the rest  kept");

    struct Case
    {
        const char* signature;
        const char* text;
        int ok;
    };
    const Case cases[] = {
        {"x", "'MO3'", 0}, {"x", "'MO3D", 0}, {"x", "ff", 1}, {"i", "", 0},   {"f", "abc", 0},
        {"q", "1", 0},     {"ff", "1", 0},    {"s", "", 1},   {"i", "12", 1},
    };
    for (const Case& c : cases) {
        ConfigParm* p =
            ConfigAddParm(nullptr, ("r" + std::to_string(++counter)).c_str(), CONFIG_ATOM, c.signature);
        ConfigValue* v = ConfigFindAtom(nullptr, p, 1);
        ConfigRawSet(v, c.text);
        uint32_t out[4] = {};
        EXPECT_EQ(ConfigGet(v, &out[0], &out[2]), c.ok) << c.signature << " " << c.text;
    }
    // Without text: empty for "s" and "t" alone, a failure otherwise.
    ConfigParm* ps = ConfigAddParm(nullptr, "nos", CONFIG_ATOM, "s");
    ConfigParm* pi = ConfigAddParm(nullptr, "noi", CONFIG_ATOM, "i");
    const char* empty = nullptr;
    EXPECT_EQ(ConfigGet(ConfigFindAtom(nullptr, ps, 1), &empty), 1);
    EXPECT_STREQ(empty, "");
    EXPECT_EQ(ConfigGet(ConfigFindAtom(nullptr, pi, 1), &i), 0);
}

TEST_F(ConfDb, NullStringIsReportedAndWrittenEmpty)
{
    DebugCapture capture;
    EXPECT_EQ(Written("si", static_cast<const char*>(nullptr), 4), " 4");
    EXPECT_NE(capture.str().find("Missing args CRASH: Config_VSet()"), std::string::npos);
}

TEST_F(ConfDb, SettingTheSameTextChangesNothing)
{
    ConfigParm* p = ConfigAddParm(nullptr, "same", CONFIG_ATOM, "s");
    ConfigValue* v = ConfigFindAtom(nullptr, p, 1);
    ASSERT_EQ(ConfigSet(v, "x"), 1);
    const char* before = ConfigRawGet(v);
    EXPECT_EQ(ConfigSet(v, "x"), 1);
    EXPECT_EQ(ConfigRawGet(v), before); // the same string: nothing was copied
}

TEST_F(ConfDb, ListsAppendMoveAndRemove)
{
    ConfigParm* list = ConfigAddParm(nullptr, "items", CONFIG_LIST, "s");
    for (const char* t : {"a", "b", "c", "d"})
        ConfigSet(ConfigListAppend(nullptr, list), t);
    EXPECT_EQ(ListTexts(nullptr, list), (std::vector<std::string>{"a", "b", "c", "d"}));
    ConfigValue* a = ConfigListByIndex(nullptr, list, 0);
    ConfigValue* c = ConfigListByIndex(nullptr, list, 2);
    ConfigValue* d = ConfigListByIndex(nullptr, list, 3);
    EXPECT_EQ(ConfigListMove(a, c), 1);
    EXPECT_EQ(ListTexts(nullptr, list), (std::vector<std::string>{"b", "c", "a", "d"}));
    EXPECT_EQ(ConfigListMove(d, nullptr), 1); // before the run of movable values before it
    EXPECT_EQ(ListTexts(nullptr, list), (std::vector<std::string>{"d", "b", "c", "a"}));
    EXPECT_EQ(ConfigTestValue(d), CONFIG_TEST_OWNED | CONFIG_TEST_4 | CONFIG_TEST_8);
    EXPECT_EQ(ConfigRemValue(d), 1);
    EXPECT_EQ(ListTexts(nullptr, list), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(ConfigClear(nullptr, list), 1);
    EXPECT_EQ(ConfigListCount(nullptr, list), 0);
    EXPECT_EQ(ConfigTestValue(nullptr), -1);

    ConfigParm* atom = ConfigAddParm(nullptr, "single", CONFIG_ATOM, "s");
    DebugCapture capture;
    EXPECT_EQ(ConfigListAppend(nullptr, atom), nullptr);
    EXPECT_NE(capture.str().find("expected LIST parm: single"), std::string::npos);
}

TEST_F(ConfDb, Hashes)
{
    ConfigParm* h = ConfigAddParm(nullptr, "table", CONFIG_HASH, "si");
    ConfigParm* byNumber = ConfigAddParm(nullptr, "numbers", CONFIG_HASH, "is");
    ConfigValue* one = ConfigAddHash(nullptr, h, "one");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(ConfigSet(one, 1), 1);
    EXPECT_STREQ(ConfigRawGet(one), "1");
    ConfigSet(ConfigAddHash(nullptr, h, "two words"), 2);
    EXPECT_EQ(ConfigAddHash(nullptr, h, "one"), one);
    EXPECT_EQ(ConfigFindHash(nullptr, h, "one"), one);
    EXPECT_EQ(ConfigFindHash(nullptr, h, "ONE"), nullptr); // keys are exact
    EXPECT_EQ(ConfigHashCount(nullptr, h), 2);
    ConfigValue* second = ConfigHashByIndex(nullptr, h, 1);
    EXPECT_STREQ(ConfigGetRawHash(second), "two words");
    const char* key = nullptr;
    int32_t v = 0;
    EXPECT_EQ(ConfigGetHash(second, &key), 1);
    EXPECT_STREQ(key, "two words");
    EXPECT_EQ(ConfigGet(second, &v), 1);
    EXPECT_EQ(v, 2);
    ConfigSet(ConfigAddHash(nullptr, byNumber, 42), "answer");
    EXPECT_STREQ(ConfigGetRawHash(ConfigFindHash(nullptr, byNumber, 42)), "42");
    EXPECT_EQ(ConfigGetRawHash(nullptr), nullptr);

    DebugCapture capture;
    ConfigParm* list = ConfigAddParm(nullptr, "notahash", CONFIG_LIST, "s");
    EXPECT_EQ(ConfigHashCount(nullptr, list), 0);
    EXPECT_NE(capture.str().find("expected HASH parm: notahash"), std::string::npos);

    const std::string g1 = ConfigGenHashString(nullptr);
    const std::string g2 = ConfigGenHashString("sfx");
    EXPECT_EQ(g1.size(), 11u);
    EXPECT_EQ(g2.substr(11), ":sfx");
    EXPECT_NE(g1, g2.substr(0, 11));
}

TEST_F(ConfDb, NestedAtomsAreMadeOwnedFromTheTop)
{
    ConfigParm* top = ConfigAddParm(nullptr, "top", CONFIG_ATOM, nullptr);
    ConfigParm* mid = ConfigAddParm(top, "mid", CONFIG_HASH, "s");
    ConfigParm* leaf = ConfigAddParm(mid, "leaf", CONFIG_ATOM, "f");
    ConfigValue* entry = ConfigAddHash(ConfigFindAtom(nullptr, top, 1), mid, "k");
    ConfigValue* l = ConfigFindAtom(entry, leaf, 1);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(ConfigSet(l, 0.25), 1);
    EXPECT_EQ(ConfigLookupAtom(nullptr, "top", 0), ConfigFindAtom(nullptr, top, 0));
    // An atom of the parent's own parm is the parent itself.
    EXPECT_EQ(ConfigFindAtom(l, leaf, 0), l);
    double f = 0;
    ConfigGet(ConfigFindAtom(ConfigFindHash(ConfigFindAtom(nullptr, top, 0), mid, "k"), leaf, 0), &f);
    EXPECT_EQ(f, 0.25);
    // The values survive a rebuild of the merged tree from the user database.
    ConfigAddParm(nullptr, "another", CONFIG_ATOM, nullptr);
    f = 0;
    ConfigGet(ConfigFindAtom(ConfigFindHash(ConfigFindAtom(nullptr, top, 0), mid, "k"), leaf, 0), &f);
    EXPECT_EQ(f, 0.25);
    EXPECT_EQ(ConfigMakeEmpty(ConfigFindAtom(nullptr, top, 0)), 1);
    EXPECT_EQ(ConfigHashCount(ConfigFindAtom(nullptr, top, 0), mid), 0);
}

std::vector<std::pair<ConfigParm*, int>> g_syncCalls;
bool g_askPartial = false;

void Sync(ConfigParm* parm, int direction)
{
    g_syncCalls.push_back({parm, direction});
    if (g_askPartial)
        ConfigPartialInvalidateParm(parm);
}

TEST_F(ConfDb, SyncFunctionsHearValidateInvalidateAndSave)
{
    g_syncCalls.clear();
    ConfigParm* p = ConfigAddParm(nullptr, "synced", CONFIG_LIST, "s");
    ConfigValidate();
    ConfigSetSyncFunc(p, Sync); // valid and enabled: called at once
    ASSERT_EQ(g_syncCalls.size(), 1u);
    EXPECT_EQ(g_syncCalls[0].second, CONFIG_SYNC_APPLY);
    ConfigAddParm(nullptr, "other", CONFIG_ATOM, nullptr); // invalidates
    ASSERT_EQ(g_syncCalls.size(), 2u);
    EXPECT_EQ(g_syncCalls[1].second, CONFIG_SYNC_STORE);
    ConfigValidate();
    ASSERT_EQ(g_syncCalls.size(), 3u);
    EXPECT_EQ(g_syncCalls[2].second, CONFIG_SYNC_APPLY);
    EXPECT_EQ(ConfigSave(), 1);
    ASSERT_EQ(g_syncCalls.size(), 4u);
    EXPECT_EQ(g_syncCalls[3].second, CONFIG_SYNC_STORE);
    EXPECT_EQ(ConfigHasUserConfig(), 1);
    ConfigSetSyncFunc(p, nullptr);
}

TEST_F(ConfDb, PartialPassDoesNotDuplicateLists)
{
    ConfigParm* p = ConfigAddParm(nullptr, "scan", CONFIG_LIST, "s");
    ConfigParm* q = ConfigAddParm(nullptr, "kept", CONFIG_ATOM, "s");
    ConfigSet(ConfigListAppend(nullptr, p), "one");
    ConfigSet(ConfigListAppend(nullptr, p), "two");
    ConfigSet(ConfigFindAtom(nullptr, q, 1), "k");
    ConfigValidate();
    ConfigValue* kept = ConfigFindAtom(nullptr, q, 0);

    ConfigPartialInvalidateBegin();
    ConfigPartialInvalidateParm(p);
    ConfigPartialInvalidateParm(p);
    ConfigPartialInvalidateEnd();
    EXPECT_EQ(ListTexts(nullptr, p), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(ConfigFindAtom(nullptr, q, 0), kept); // frozen parms keep their merged values

    // A sync function that asks for a partial pass during validation.
    g_askPartial = true;
    ConfigSetSyncFunc(p, Sync);
    ConfigAddParm(nullptr, "again", CONFIG_ATOM, nullptr);
    ConfigValidate();
    g_askPartial = false;
    EXPECT_EQ(ListTexts(nullptr, p), (std::vector<std::string>{"one", "two"}));
    ConfigSetSyncFunc(p, nullptr);
}

TEST_F(ConfDb, WaitingFunctionsRunAtEnable)
{
    ConfigShutdown();
    started = false;
    ASSERT_NO_FATAL_FAILURE(StartFresh());
    std::vector<int> order;
    auto fn = [](void* data) {
        static_cast<std::vector<int>*>(data)->push_back(
            static_cast<int>(static_cast<std::vector<int>*>(data)->size()));
    };
    ConfigWaitForEnable(fn, &order);
    ConfigWaitForEnable(fn, &order);
    EXPECT_TRUE(order.empty());
    ConfigMasterEnable();
    EXPECT_EQ(order, (std::vector<int>{0, 1}));
    DebugCapture capture;
    ConfigWaitForEnable(fn, &order);
    EXPECT_NE(capture.str().find("Can't wait for enable when already enabled!"), std::string::npos);
    EXPECT_EQ(order.size(), 2u);
}

TEST_F(ConfDb, ValidatingBeforeEnableIsReported)
{
    ConfigShutdown();
    started = false;
    ASSERT_NO_FATAL_FAILURE(StartFresh());
    DebugCapture capture;
    ConfigValidate();
    EXPECT_NE(capture.str().find("Config validated before master enable"), std::string::npos);
}

TEST(ConfNoDatabase, ReadsFindNothing)
{
    ASSERT_EQ(ConfigStartup(), 1);
    ConfigParm* p = ConfigAddParm(nullptr, "lonely", CONFIG_ATOM, "s");
    ConfigMasterEnable();
    EXPECT_EQ(ConfigFindAtom(nullptr, p, 1), nullptr);
    EXPECT_EQ(ConfigSave(), 0);
    EXPECT_EQ(ConfigRevert(), 0);
    ConfigShutdown();
}

TEST(ConfName, GenerateName)
{
    TempFolder tmp;
    EXPECT_STREQ(ConfigGenerateName("zt", "Prefs", tmp.c_str()), (tmp / "ZTPREFS.CFG").c_str());
    const std::string file = tmp / "mine.cfg";
    EXPECT_STREQ(ConfigGenerateName("zt", "Prefs", file.c_str()), file.c_str());
}

} // namespace
