// Server lists and loader recognition: candidates from the loaders' class
// lists, the most recently successful loader first, the client callback and
// its loads, nesting, the scan log; the module loader on real module files;
// savers with their events, formats and the host's file types.
#include "host_test_util.h"

#include <unistd.h>

#include <sollum/ckpt.h>
#include <sollum/nfile.h>

#include "test_module.h"

using namespace plugtest;

namespace {

struct Seen
{
    std::vector<std::string> formats;
    void* object = nullptr;
    int data = 0;
    ZTresult answer = ZTe_OK;
    int nest = 0; // recognitions still to nest inside the callback
    std::string path;
    int nestedResult = -1;
};

ZTresult Callback(void* data, ZtLoadRequest*)
{
    auto* seen = static_cast<Seen*>(data);
    seen->formats.push_back(LoaderFormat() ? LoaderFormat() : "");
    if (seen->nest > 0) {
        --seen->nest;
        seen->nestedResult = LoaderFind(seen->path.c_str(), "image", Callback, seen, 0);
        return seen->answer;
    }
    seen->object = LoaderLoadObject();
    return seen->answer;
}

ZTresult DataCallback(void* data, ZtLoadRequest*)
{
    return LoaderLoadData(&static_cast<Seen*>(data)->data);
}

class Loaders : public HostTest
{
protected:
    void Release(Seen& seen)
    {
        if (seen.object)
            XObjectRelease(seen.object);
        seen.object = nullptr;
    }
};

TEST_F(Loaders, LastSuccessfulLoaderIsAskedFirst)
{
    FakeLoader a{"IMG", "image"}, b{"IM", "image"};
    AddLoader("a", &a, "image");
    AddLoader("b", &b, "image");
    const std::string onlyB = TempFile("only_b.img", "IMX");
    const std::string both = TempFile("both.img", "IMG");
    Seen seen;
    EXPECT_EQ(LoaderFind(onlyB.c_str(), "image", Callback, &seen, 0), 1);
    EXPECT_EQ(a.cleaned, 1); // asked, refused
    EXPECT_EQ(b.recognized, 1);
    Release(seen);
    EXPECT_EQ(LoaderFind(both.c_str(), "image", Callback, &seen, 0), 1);
    EXPECT_EQ(b.recognized, 2);
    EXPECT_EQ(a.cleaned, 1); // not asked: b matched first
    EXPECT_EQ(seen.formats, (std::vector<std::string>{"b", "b"}));
    EXPECT_EQ(b.loaded, 2);
    Release(seen);
}

TEST_F(Loaders, CandidatesComeFromTheClassList)
{
    FakeLoader both{"DOC", "scene"}, imageOnly{"DOC", "image"};
    both.format = "Doc Format";
    AddLoader("both", &both, "image  scene");
    AddLoader("imageOnly", &imageOnly, "image");
    HostAddBuiltIn("loader", "untagged", MakeFakeLoader, &imageOnly); // never a candidate
    const std::string path = TempFile("doc.doc", "DOC");
    Seen seen;
    const char* sceneOnly[] = {"scene", nullptr};
    EXPECT_EQ(LoaderFindAny(path.c_str(), sceneOnly, Callback, &seen, 0), 1);
    EXPECT_EQ(seen.formats, (std::vector<std::string>{"Doc Format"}));
    Release(seen);

    // An unknown class is reported and left out; with none left nothing is
    // tested, and a file no loader took is a failure.
    DebugCapture cap;
    seen.formats.clear();
    EXPECT_EQ(LoaderFind(path.c_str(), "nosuchclass", Callback, &seen, 0), 0);
    EXPECT_TRUE(seen.formats.empty());
    EXPECT_NE(cap.str().find("#[fail] <plug>:3294 Loading, no class: nosuchclass"), std::string::npos);
}

TEST_F(Loaders, FailingCallbackEndsTheSearch)
{
    FakeLoader a{"X", "image"}, b{"X", "image"};
    AddLoader("a", &a, "image");
    AddLoader("b", &b, "image");
    const std::string path = TempFile("x.img", "X");
    Seen seen;
    seen.answer = ZTe_ABORT;
    EXPECT_EQ(LoaderFind(path.c_str(), "image", Callback, &seen, 0), 0);
    EXPECT_EQ(a.recognized, 1);
    EXPECT_EQ(a.cleaned, 1);
    EXPECT_EQ(b.recognized, 0); // not tried once a recognised the file
    Release(seen);

    // Every candidate refusing gives 0.
    const std::string other = TempFile("y.img", "Y");
    EXPECT_EQ(LoaderFind(other.c_str(), "image", Callback, &seen, 0), 0);
}

TEST_F(Loaders, LoadIntoADestination)
{
    FakeLoader a{"D", "image"};
    AddLoader("a", &a, "image");
    const std::string path = TempFile("d.img", "D");
    Seen seen;
    EXPECT_EQ(LoaderFind(path.c_str(), "image", DataCallback, &seen, 0), 1);
    EXPECT_EQ(seen.data, 7);
    EXPECT_EQ(LoaderLoadObject(), nullptr); // outside a callback
}

TEST_F(Loaders, NestingIsRefusedPastItsLimit)
{
    FakeLoader a{"N", "image"};
    AddLoader("a", &a, "image");
    Seen seen;
    seen.path = TempFile("n.img", "N");
    seen.nest = 20;
    DebugCapture cap;
    EXPECT_EQ(LoaderFind(seen.path.c_str(), "image", Callback, &seen, 0), 1);
    EXPECT_EQ(seen.formats.size(), static_cast<size_t>(LOADER_MAX_NESTING));
    EXPECT_EQ(seen.nestedResult, 1); // each level answered; the ninth was refused
    EXPECT_NE(cap.str().find("recognitions are in progress"), std::string::npos);
}

TEST_F(Loaders, ScanLogPrintsTestingAndTimingLines)
{
    HostShutdown();
    DBselect("dtbFileScanLog", 1);
    Start();
    FakeLoader a{"L", "image"}, b{"M", "image"};
    AddLoader("a", &a, "image");
    AddLoader("b", &b, "image");
    const std::string path = TempFile("l.img", "M");
    Seen seen;
    DebugCapture cap;
    EXPECT_EQ(LoaderFind(path.c_str(), "image", Callback, &seen, 0), 1);
    DBselect("dtbFileScanLog", 0);
    Release(seen);
    const std::string& out = cap.str();
    EXPECT_NE(out.find("DTBFileScanLog -   Testing file \"" + path
                       + "\" with server a...   Failed; recognize took "),
              std::string::npos);
    EXPECT_NE(out.find("with server b...   Matched; recognize took "), std::string::npos);
    EXPECT_NE(out.find("DTBFileScanLog -   Tripping client callback for recognized file \"" + path
                       + "\"...   Callback took "),
              std::string::npos);
}

TEST_F(Loaders, ListDataIsMadeOncePerServer)
{
    FakeLoader a{"A", "image"};
    ServerRecord* s = AddLoader("a", &a, "image");
    HostListRecord* list = HostListCreate("loader");
    ASSERT_NE(list, nullptr);
    static int made, freed;
    made = freed = 0;
    HostListSetData(
        list,
        [](void*, ServerRecord*) -> void* { return reinterpret_cast<void*>(static_cast<intptr_t>(++made)); },
        [](void*, ServerRecord*, void*) { ++freed; }, nullptr);
    EXPECT_EQ(HostListGetData(list, s), nullptr); // no entry yet
    void* instance = HostListFind(list, s);
    EXPECT_NE(instance, nullptr);
    EXPECT_EQ(HostListFind(list, s), instance); // kept
    EXPECT_EQ(HostListLookup(list, "a", 0), instance);
    void* first = HostListGetData(list, s);
    EXPECT_EQ(HostListGetData(list, s), first);
    EXPECT_EQ(made, 1);
    HostListDestroy(list);
    EXPECT_EQ(freed, 1);
}

TEST_F(Loaders, ServerWhoseInstanceFailsFailsOnEveryFind)
{
    ServerRecord* s = HostAddBuiltIn(
        "loader", "broken", [](void*) -> void* { return nullptr; }, nullptr);
    HostListRecord* list = HostListCreate("loader");
    for (int i = 0; i < 2; ++i) {
        const ZTresult code = CkptBoundary([&] {
            HostListFind(list, s);
            return ZTe_OK;
        });
        EXPECT_EQ(code, ZTe_FAILED);
    }
    static int visits;
    visits = 0;
    HostListScan(
        list,
        [](void*, ServerRecord* server, void*) {
            return strcmp(ServerName(server), "broken") == 0 ? ++visits, 0 : 0;
        },
        nullptr);
    EXPECT_EQ(visits, 0);
    HostListDestroy(list);
}

// --- The module loader on module files ---------------------------------------

std::string ModulePath(const char* name)
{
    return std::string(TEST_MODULE_DIR) + "/" + name;
}

ZTresult ModuleCallback(void* data, ZtLoadRequest* request)
{
    auto* seen = static_cast<Seen*>(data);
    seen->data = static_cast<int>(request->loaderWord);
    seen->object = LoaderLoadObject();
    return seen->object ? ZTe_OK : ZTe_FAILED;
}

TEST_F(Loaders, ModuleLoaderTakesOnlyModules)
{
    char before[1024];
    ASSERT_NE(getcwd(before, sizeof(before)), nullptr);
    struct Case
    {
        const char* file;
        int found;
        const char* line; // expected in the output, or null for none
    } cases[] = {
        {"x.zt", 0, nullptr},
        {"no_entry.zt", 0, "DLL without _IZtModule_Create symbol -- "},
        {"null_entry.zt", 0, "DLL module allocation failed!\n"},
        {"good_module.zt", 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Seen seen;
        DebugCapture cap;
        EXPECT_EQ(LoaderFind(ModulePath(c.file).c_str(), "module", ModuleCallback, &seen, 0), c.found);
        if (c.line)
            EXPECT_NE(cap.str().find(c.line), std::string::npos) << cap.str();
        else
            EXPECT_EQ(cap.str().find("DLL"), std::string::npos) << cap.str();
        EXPECT_EQ(seen.object != nullptr, c.found == 1);
        if (seen.object) {
            EXPECT_EQ(seen.data, 1); // the module loader's word
            static_cast<IZtUnknown*>(seen.object)->table->Release(seen.object);
        }
    }
    char after[1024];
    ASSERT_NE(getcwd(after, sizeof(after)), nullptr);
    EXPECT_STREQ(before, after);
    EXPECT_STREQ(ServerGetInfoTag(HostLookupServer("loader", "$ZEZE", 0), "loader.dosPattern"), "*.zt;*.so");
}

// --- Savers --------------------------------------------------------------------

class Savers : public HostTest
{
protected:
    ServerRecord* AddSaver(const char* name, FakeSaver* s, const char* outClass, const char* type)
    {
        ServerRecord* r = HostAddBuiltIn("saver", name, MakeFakeSaver, s);
        if (outClass)
            HostAddTag(r, "saver.outClass", outClass);
        if (type)
            HostAddTag(r, "saver.dosType", type);
        return r;
    }
};

TEST_F(Savers, SaveSendsItsEventsAndAnswersTheSaversCode)
{
    FakeSaver ok, bad;
    bad.save = ZTe_IO_ERROR;
    AddSaver("ok", &ok, "image", "*.ok");
    AddSaver("bad", &bad, "image", "*.bad");
    int object = 0;
    ZTresult result = ZTe_FAILED;
    Events().clear();
    EXPECT_EQ(SaverSave("/tmp/a.ok", "ok", &object, nullptr, &result), 1);
    EXPECT_EQ(result, ZTe_OK);
    EXPECT_EQ(ok.path, "/tmp/a.ok");
    EXPECT_EQ(SaverSave("/tmp/a.bad", "bad", &object, nullptr, &result), 0);
    EXPECT_EQ(result, ZTe_IO_ERROR);
    ASSERT_EQ(Events().size(), 4u);
    EXPECT_EQ(Events()[0].code, 0x40001u);
    EXPECT_EQ(Events()[0].a, "/tmp/a.ok");
    EXPECT_EQ(Events()[1].code, 0x40002u);
    EXPECT_EQ(Events()[3].code, 0x40002u);

    Events().clear();
    EXPECT_EQ(SaverSave("/tmp/a.no", "missing", &object, nullptr, &result), 0);
    EXPECT_EQ(result, ZTe_NOTFOUND);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(SaverSave("/tmp/a.no", "missing", &object, nullptr, nullptr), 0);
}

TEST_F(Savers, VerifyAndOverwrite)
{
    FakeSaver yes, no;
    no.verify = ZTe_FAILED;
    yes.verify = ZTe_NOTIMPL;
    ServerRecord* y = AddSaver("yes", &yes, "image", nullptr);
    ServerRecord* n = AddSaver("no", &no, "image", nullptr);
    EXPECT_EQ(SaverVerify("yes", nullptr, nullptr), 1);
    EXPECT_EQ(SaverVerify("no", nullptr, nullptr), 0);
    EXPECT_EQ(SaverVerify("missing", nullptr, nullptr), 0);

    struct Case
    {
        const char* value;
        int expected;
    } cases[] = {{nullptr, 0}, {"0", 0}, {"0yes", 0}, {"1", 1}, {"yes", 1}, {"", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(none)");
        ServerRecord* fresh = HostAddBuiltIn("saver", "ow", MakeFakeSaver, &yes); // clears the tags
        if (c.value)
            HostAddTag(fresh, "saver.overwrite", c.value);
        EXPECT_EQ(SaverForceOverwrite("ow"), c.expected);
    }
    EXPECT_EQ(SaverForceOverwrite("missing"), 0);
    (void)y;
    (void)n;
}

TEST_F(Savers, FormatsOfAClassAndTheHostsFileTypes)
{
    FakeSaver s;
    FakeLoader l{"Z", "image"};
    AddSaver("tga", &s, "image", "*.tga");
    AddSaver("png", &s, "image", "*.png");
    HostAddTag(AddSaver("lwo", &s, "scene", "*.lwo"), "server.username", "LightWave");
    AddSaver("raw", &s, "image", nullptr); // a format without a pattern
    AddLoader("tgaload", &l, "image scene", "*.tga");
    HostAddTag(HostLookupServer("loader", "tgaload", 0), "server.username", "Targa");

    EXPECT_EQ(SaverNumFormats("image"), 3);
    EXPECT_STREQ(SaverFormatName("image", 0), "png");
    EXPECT_STREQ(SaverFormatName("image", 2), "tga");
    EXPECT_STREQ(SaverFormatUserName("scene", 0), "LightWave");
    EXPECT_EQ(SaverFormatIndex("image", "tga"), 2);
    EXPECT_EQ(SaverFormatIndex("image", "lwo"), -1);

    EXPECT_STREQ(FileTypeLookup("whatever", "tgaload", FILETYPE_DESCRIPTION), "Targa");
    EXPECT_STREQ(FileTypeLookup("whatever", "tgaload", FILETYPE_PATTERN), "*.tga");
    EXPECT_STREQ(FileTypeLookup("whatever", "png", FILETYPE_EXTENSION), "*.png");

    static std::vector<std::string> seen;
    seen.clear();
    auto collect = [](void*, const char* description, const char* value, const char* name) {
        seen.push_back(std::string(description) + "|" + value + "|" + name);
    };
    FileTypeScan("image", FILETYPE_EXTENSION, collect, nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"png|*.png|png", "tga|*.tga|tga"}));
    seen.clear();
    FileTypeScan("scene", FILETYPE_PATTERN, collect, nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"Targa|*.tga|tgaload"}));
}

} // namespace
