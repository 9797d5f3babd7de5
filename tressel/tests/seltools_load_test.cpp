// "app.load" through the loader-class registry with fixture loaders (a
// "doc" class whose callback counts and may fail, and a side-effect loader),
// the class list made at the configuration's enable, and the help commands.
#include <string.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sollum/guid.h>
#include <sollum/host.h>
#include <sollum/loader.h>
#include <sollum/xcom.h>

#include <vantor/awin.h>
#include <vantor/cmds2.h>
#include <vantor/cmds2exec.h>
#include <vantor/comp.h>
#include <vantor/command.h>
#include <vantor/imsgobject.h>

#include <ztsdk.h>

#include "seltools_test_util.h"

namespace {

constexpr const char* kDocClass = "seltestdoc";
constexpr const char* kDocGuid = "5E1700C5-0000-4000-8000-00000000D0C5";

// A loader that recognises files starting with its magic text, as the class
// it names.
struct Loader
{
    const char* magic;
    const char* klass;
    int loads = 0;
};

Loader g_doc = {"DOC", kDocClass};
Loader g_side = {"SIDE", "sideeffect"};

Loader* Of(void* self)
{
    return static_cast<Loader*>(XObjectPtr(self));
}

ZTresult Recognize(void* self, ZtLoadRequest* r) noexcept
{
    Loader* l = Of(self);
    std::ifstream in(r->path, std::ios::binary);
    std::string head(strlen(l->magic), '\0');
    in.read(head.data(), std::streamsize(head.size()));
    if (!in || head != l->magic)
        return ZTe_NOTFOUND;
    r->klass = GUIDLookup(l->klass);
    return ZTe_OK;
}

ZTresult LoadObject(void*, ZtLoadRequest*, void**) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult LoadInto(void* self, ZtLoadRequest*, void* destination) noexcept
{
    Loader* l = Of(self);
    ++l->loads;
    return destination || l == &g_side ? ZTe_OK : ZTe_FAILED;
}

ZTresult Cleanup(void*, ZtLoadRequest*) noexcept
{
    return ZTe_OK;
}

IZtLoaderTable g_table = {nullptr, nullptr, nullptr, Recognize, LoadObject, LoadInto, Cleanup};

void* MakeLoader(void* data)
{
    return XObjectAllocate("seltest.loader", data, GUIDLookup("loader"));
}

int g_docCalls = 0;
ZTresult g_docAnswer = ZTe_OK;
std::string g_matchClass;

ZTresult DocLoaded(ZtLoadRequest* match)
{
    ++g_docCalls;
    g_matchClass = GUIDGetString(match->klass);
    return g_docAnswer;
}

class Loading : public seltest::Fixture
{
protected:
    void BeforeEnable() override
    {
        if (!XCOMSetPacket("seltest.loader", 0, nullptr, nullptr)) {
            XCOMDefineObject("seltest.loader", nullptr);
            XCOMAddInterface("seltest.loader", GUIDLookup("loader"), &g_table);
        }
        if (!GUIDLookup(kDocClass)) {
            GUIDSetAlias(kDocClass, kDocGuid);
            GUIDSetClass(kDocClass, kDocClass);
        }
        if (!HostTestServer("loader", "seltest.doc")) {
            HostAddTag(HostAddBuiltIn("loader", "seltest.doc", MakeLoader, &g_doc), "loader.classList",
                       kDocClass);
            ServerRecord* side = HostAddBuiltIn("loader", "seltest.side", MakeLoader, &g_side);
            HostAddTag(side, "loader.classList", "sideeffect");
            HostAddTag(side, "server.username", "Side Loader");
        }
        g_docCalls = 0;
        g_docAnswer = ZTe_OK;
        g_doc.loads = g_side.loads = 0;
        GenLoadRegister(kDocClass, DocLoaded);
        EXPECT_EQ(Load("/nonexistent/x"), ZTe_NOTFOUND);
        const std::string doc = File("before.doc", "DOC");
        EXPECT_EQ(Load(doc), ZTe_FAILED); // no class list before the enable
        EXPECT_EQ(g_docCalls, 0);
    }

    std::string File(const std::string& name, const std::string& body)
    {
        const std::string path = folder + "/" + name;
        std::ofstream(path) << body;
        return path;
    }

    // Runs "app.load" on its command object: the result; the message kept.
    ZTresult Load(const std::string& path)
    {
        void* command = CmdSysSpawn(0, "app.load");
        if (!command)
            return ZTe_NOTFOUND;
        CommandArgSetString(command, nullptr, 0, path.c_str());
        const ZTresult code = CmdSysExecute(command, 0);
        table.clear();
        number = 0;
        argument.clear();
        if (void* message = CommandMessage(command)) {
            const char* t = MsgObjTable(message);
            table = t ? t : "";
            const char* key = MsgObjIdent(message);
            number = key ? uint32_t(strtoul(key, nullptr, 10)) : 0;
            XObjectRelease(message);
        }
        XObjectRelease(command);
        return code;
    }

    std::string table, argument;
    uint32_t number = 0;
};

TEST_F(Loading, LoadsThroughTheClassCallback)
{
    const std::string doc = File("a.doc", "DOC body");
    EXPECT_EQ(Load(doc), ZTe_OK);
    EXPECT_EQ(g_docCalls, 1);
    EXPECT_EQ(g_matchClass, GUIDGetString(GUIDClass(kDocClass)));
    ASSERT_NE(GenLoadedClass(), nullptr);
    EXPECT_STREQ(GenLoadedClass(), kDocClass);

    // A failing callback fails the command with message 1040 of "common".
    g_docAnswer = ZTe_ABORT;
    EXPECT_EQ(Load(doc), ZTe_FAILED);
    EXPECT_EQ(table, "common");
    EXPECT_EQ(number, 1040u);

    // A folder and a missing file: not found, the last class kept.
    EXPECT_EQ(Load(folder), ZTe_NOTFOUND);
    EXPECT_EQ(Load(folder + "/missing.doc"), ZTe_NOTFOUND);
    EXPECT_STREQ(GenLoadedClass(), kDocClass);

    // A file nobody recognises: message 1040, no class.
    EXPECT_EQ(Load(File("b.txt", "plain")), ZTe_FAILED);
    EXPECT_EQ(table, "common");
    EXPECT_EQ(number, 1040u);
    EXPECT_EQ(GenLoadedClass(), nullptr);

    // A name that would be cut is refused before anything is tested.
    EXPECT_EQ(Load("/" + std::string(600, 'a')), ZTe_TRUNCATED);
    EXPECT_EQ(Load("/" + std::string(SELPATH_MAX - 1, 'a')), ZTe_NOTFOUND);
}

// The root scene carries the name CINEMA_ROOT_NAME: a file of that name in
// the current folder is "the same document" as an open scene.
TEST_F(Loading, AnOpenDocumentIsNotLoadedAgain)
{
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    File(CINEMA_ROOT_NAME, "DOC");
    ASSERT_NE(CinemaRoot(), nullptr);
    EXPECT_EQ(Load(CINEMA_ROOT_NAME), ZTe_OK);
    std::filesystem::current_path(before);
    EXPECT_EQ(g_docCalls, 0);
    EXPECT_EQ(g_doc.loads, 0);
    ASSERT_NE(GenLoadedClass(), nullptr);
    EXPECT_STREQ(GenLoadedClass(), kDocClass);
}

TEST_F(Loading, SideEffectLoaderRunsInsideAMonitor)
{
    CompStandardReset();
    EXPECT_EQ(Load(File("c.side", "SIDE")), ZTe_OK);
    EXPECT_EQ(g_side.loads, 1);
    EXPECT_STREQ(GenLoadedClass(), "sideeffect");
    ASSERT_GE(CompStandardCount(), 2);
    EXPECT_EQ(CompStandardAt(0)->kind, COMPREQ_MONITOR);
    EXPECT_STREQ(CompStandardAt(0)->title, "Side Loader");
    EXPECT_EQ(CompStandardAt(CompStandardCount() - 1)->kind, COMPREQ_RELEASE);
}

TEST_F(Loading, HelpCommandsFailVisiblyWithoutADesktop)
{
    const int32_t before = WManBrowserRequestCount();
    EXPECT_EQ(CmdSysExecuteArgString(0, 0, "openURL URL:https://example.invalid/"), ZTe_NOTAVAILABLE);
    EXPECT_EQ(CmdSysExecuteArgString(0, 0, "openHelpURL URL:selection"), ZTe_NOTAVAILABLE);
    EXPECT_EQ(CmdSysExecuteArgString(0, 0, "openHelp"), ZTe_NOTAVAILABLE);
    ASSERT_EQ(WManBrowserRequestCount(), before + 3);
    const char* text = nullptr;
    EXPECT_EQ(WManBrowserRequestAt(before, &text), 1);
    EXPECT_STREQ(text, "https://example.invalid/");
    EXPECT_EQ(WManBrowserRequestAt(before + 1, &text), 2);
    EXPECT_EQ(WManBrowserRequestAt(before + 2, &text), 3);
    EXPECT_EQ(CmdSysExecuteArgString(0, 0, "debug.stackDump"), ZTe_OK);
}

} // namespace
