// tpipe_file_test.cpp -- preset files: export and import across a restart,
// long preset texts, the private temporary file, validation and thumbnail
// replacement. A stand-in "PNG" loader and saver keep an image's
// "ToolPreset" text in a small file of their own.
#include <gtest/gtest.h>

#include <string.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <ztimage.h>

#include <sollum/attrib.h>
#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/host.h>
#include <sollum/image.h>
#include <sollum/imageattr.h>
#include <sollum/imagefile.h>
#include <sollum/path.h>
#include <sollum/undo.h>
#include <sollum/xcom.h>
#include <sollum/zezecall.h>
#include <sollum/zezefile.h>

#include <quillon/tpipe.h>

#include "tpipe_fixture.h"

namespace {

using tpipefx::TPipeFixture;
using List = std::vector<std::string>;

const char kMagic[] = "TPTEST1\n";

std::string Slurp(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

ZTresult L_Recognize(void*, ZtLoadRequest* request) noexcept
{
    if (Slurp(request->path).rfind(kMagic, 0) != 0)
        return ZTe_FAILED;
    request->klass = GUIDLookup(ZT_GUID_IMAGE);
    request->loaderWord = 1; // the loader makes the image itself
    request->format = "PNG";
    return ZTe_OK;
}

ZTresult L_LoadObject(void*, ZtLoadRequest* request, void** out) noexcept
{
    return CkptBoundary([&] {
        const std::string text = Slurp(request->path).substr(strlen(kMagic));
        void* image = ImageCreate(ZT_PIXFMT_RGBA, 2, 2);
        if (!image)
            return ZTe_FAILED;
        if (!text.empty())
            ImageAddAttribute(image, "ToolPreset", "string", text.c_str());
        *out = image;
        return ZTe_OK;
    });
}

ZTresult L_LoadInto(void*, ZtLoadRequest*, void*) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult L_Cleanup(void*, ZtLoadRequest*) noexcept
{
    return ZTe_OK;
}

ZTresult S_Verify(void*, void*, void*) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult S_Save(void*, void* object, const char* path, void*) noexcept
{
    auto* a = static_cast<IZtAttributes*>(XObjectQuery(object, GUIDLookup(ZT_GUID_ATTRIBUTES)));
    if (!a)
        return ZTe_FAILED;
    std::string text(1 << 20, '\0');
    uint32_t index = 0;
    if (!ZT_FAILED(a->table->Lookup(a, "ToolPreset", &index)))
        a->table->GetString(a, index, text.data(), static_cast<int32_t>(text.size()));
    XObjectRelease(a);
    text.resize(strlen(text.c_str()));
    std::ofstream(path, std::ios::binary) << kMagic << text;
    return ZTe_OK;
}

IZtLoaderTable s_loader = {nullptr, nullptr, nullptr, L_Recognize, L_LoadObject, L_LoadInto, L_Cleanup};
IZtSaverTable s_saver = {nullptr, nullptr, nullptr, S_Verify, S_Save};

void* MakeLoader(void*)
{
    return XObjectAllocate("test.pngloader", nullptr, nullptr);
}

void* MakeSaver(void*)
{
    return XObjectAllocate("test.pngsaver", nullptr, nullptr);
}

class PresetFiles : public TPipeFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TPipeFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(Register());
    }
    void TearDown() override
    {
        for (void* i : images)
            XObjectRelease(i);
        zezeCalls = *ZEZE_CallDefaults();
        UndoSysClear();
        while (imageStarts-- > 0)
            ImageShutdown();
        TPipeFixture::TearDown();
    }
    void Register()
    {
        ASSERT_EQ(ImageStartup(), 1);
        imageStarts++;
        std::filesystem::create_directories(folder + "/tmp");
        FileSetSystemPath(ZEZE_SYSPATH_TEMP, (folder + "/tmp").c_str());
        if (!XCOMSetPacket("test.pngloader", 0, nullptr, nullptr)) {
            XCOMDefineObject("test.pngloader", nullptr);
            XCOMAddInterface("test.pngloader", GUIDLookup(ZT_GUID_LOADER), &s_loader);
            XCOMDefineObject("test.pngsaver", nullptr);
            XCOMAddInterface("test.pngsaver", GUIDLookup(ZT_GUID_SAVER), &s_saver);
        }
        ServerRecord* l = HostAddBuiltIn("loader", "PNG", MakeLoader, nullptr);
        ServerRecord* s = HostAddBuiltIn("saver", "PNG", MakeSaver, nullptr);
        ASSERT_MADE(l);
        ASSERT_MADE(s);
        HostAddTag(l, "loader.classList", "image");
        HostAddTag(l, "loader.dosPattern", "*.pre");
        HostAddTag(s, "saver.outClass", "image");
        HostAddTag(s, "saver.dosType", "pre");
    }
    void* Image()
    {
        void* image = ImageCreate(ZT_PIXFMT_RGBA, 4, 4);
        images.push_back(image);
        return image;
    }
    // A preset of the actor with settings, flags and a label of n bytes.
    ToolPipe* Preset(const char* name, size_t n)
    {
        ToolPipe* p = ToolPresetCreate(name, nullptr, 0);
        if (!p || !ToolPipeAdd(p, "t.weight") || !ToolPipeAdd(p, "t.actor"))
            return nullptr;
        ToolPipeSetFlags(p, 1, 0x33000011);
        const int32_t count = 4;
        const double amount = 0.25;
        AttribSet(ToolPipeTool(p, 1), 0, &count);
        AttribSet(ToolPipeTool(p, 1), 1, &amount);
        AttribSet(ToolPipeTool(p, 1), 2, std::string(n, 'q').c_str());
        return p;
    }
    std::string Label(ToolPipe* p, int index)
    {
        char text[8192] = "";
        auto* a = ToolPipeAttrs(p, index);
        a->table->GetString(a, 2, text, sizeof(text));
        return text;
    }
    std::vector<void*> images;
    int imageStarts = 0;
};

TEST_F(PresetFiles, ExportAndImportAcrossARestart)
{
    ToolPipe* p = Preset("p.file", 5);
    ASSERT_MADE(p);
    const std::string file = folder + "/x.png";
    ASSERT_EQ(ToolPresetExport(p, file.c_str(), Image()), 0);
    const std::string pre = folder + "/x.pre";
    ASSERT_TRUE(std::filesystem::exists(pre));
    // Exported presets are not stored in the configuration.
    EXPECT_EQ(ToolPresetStore(p, 0), 0);
    EXPECT_EQ(ToolPresetStashCount(), 0);

    Stop();
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Register());
    EXPECT_STREQ(ToolPresetImport(pre.c_str()), "p.file");
    ToolPipe* back = ToolPresetLookup("p.file", 0);
    ASSERT_MADE(back);
    EXPECT_EQ(Names(back), (List{"t.weight", "t.actor"}));
    EXPECT_EQ(ToolPipeFlags(back, 1), 0x33000011u);
    int32_t count = 0;
    double amount = 0;
    AttribGet(ToolPipeTool(back, 1), 0, &count);
    AttribGet(ToolPipeTool(back, 1), 1, &amount);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(amount, 0.25);
    EXPECT_EQ(Label(back, 1), "qqqqq");
    // Marked not-stored; the import left no file in the temporary folder.
    EXPECT_EQ(ToolPresetStore(back, 0), 0);
    EXPECT_EQ(ToolPresetStashCount(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(folder + "/tmp"));
}

// Preset texts longer than 4096 bytes come back whole.
TEST_F(PresetFiles, LongTextsAreReadWhole)
{
    ToolPipe* p = ToolPresetCreate("p.long", nullptr, 0);
    ASSERT_MADE(p);
    const std::vector<const char*> tools = {"t.snap", "t.center", "t.weight", "t.actor"};
    for (const char* t : tools)
        ASSERT_MADE(ToolPipeAdd(p, t));
    for (int i = 0; i < 4; ++i)
        AttribSet(ToolPipeTool(p, i), 2, std::string(900, static_cast<char>('a' + i)).c_str());
    const std::string pre = folder + "/long.pre";
    ASSERT_EQ(ToolPresetExport(p, pre.c_str(), Image()), 0);
    ASSERT_GT(std::filesystem::file_size(pre), 4096u);
    ToolPresetDestroy(p);
    EXPECT_STREQ(ToolPresetImport(pre.c_str()), "p.long");
    ToolPipe* back = ToolPresetLookup("p.long", 0);
    ASSERT_MADE(back);
    ASSERT_EQ(ToolPipeCount(back), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Label(back, i), std::string(900, static_cast<char>('a' + i))) << i;
}

ssize_t FailWrite(int, const void*, size_t)
{
    errno = ENOSPC;
    return -1;
}

TEST_F(PresetFiles, FailedStagingAnswersNoPreset)
{
    ToolPipe* p = Preset("p.staged", 5);
    ASSERT_MADE(p);
    const std::string pre = folder + "/staged.pre";
    ASSERT_EQ(ToolPresetExport(p, pre.c_str(), Image()), 0);
    ToolPresetDestroy(p);
    zezeCalls.write = FailWrite;
    EXPECT_STREQ(ToolPresetImport(pre.c_str()), "");
    zezeCalls = *ZEZE_CallDefaults();
    EXPECT_EQ(ToolPresetLookup("p.staged", 0), nullptr);
    EXPECT_TRUE(std::filesystem::is_empty(folder + "/tmp"));
}

TEST_F(PresetFiles, ValidationAndThumbnails)
{
    // A text without a colon is name and text at once; no preset comes of it.
    void* plain = Image();
    ASSERT_GE(ImageAddAttribute(plain, "ToolPreset", "string", "justaname"), 0);
    const std::string odd = folder + "/odd.pre";
    ASSERT_EQ(ImageSave2(plain, "PNG", odd.c_str(), nullptr), 0);
    EXPECT_STREQ(ToolPresetImport(odd.c_str()), "justaname");
    EXPECT_EQ(ToolPresetLookup("justaname", 0), nullptr);

    ToolPipe* p = Preset("p.thumb", 3);
    ASSERT_MADE(p);
    const std::string pre = folder + "/thumb.pre";
    ASSERT_EQ(ToolPresetExport(p, pre.c_str(), Image()), 0);
    char name[5];
    void* loaded = nullptr;
    EXPECT_EQ(ToolPresetFileValidate(pre.c_str(), &loaded, name, sizeof(name)), 1);
    EXPECT_STREQ(name, "p.th");
    ASSERT_MADE(loaded);
    images.push_back(loaded);
    // An image without the attribute is no preset file.
    const std::string bare = folder + "/bare.pre";
    ASSERT_EQ(ImageSave2(Image(), "PNG", bare.c_str(), nullptr), 0);
    EXPECT_EQ(ToolPresetFileValidate(bare.c_str(), nullptr, name, sizeof(name)), 0);
    EXPECT_STREQ(name, "");
    EXPECT_STREQ(ToolPresetImport(bare.c_str()), "");
    // A new picture takes the preset text along.
    const std::string moved = folder + "/moved.pre";
    EXPECT_EQ(ToolBrushPresetReplaceThumb(pre.c_str(), nullptr, moved.c_str()), 0);
    EXPECT_EQ(ToolBrushPresetReplaceThumb(bare.c_str(), Image(), moved.c_str()), 0);
    ASSERT_EQ(ToolBrushPresetReplaceThumb(pre.c_str(), Image(), moved.c_str()), 1);
    char full[32];
    EXPECT_EQ(ToolPresetFileValidate(moved.c_str(), nullptr, full, sizeof(full)), 1);
    EXPECT_STREQ(full, "p.thumb");
    EXPECT_EQ(ToolPresetExport(nullptr, pre.c_str(), Image()), static_cast<ZTresult>(ZTe_FAILED));
    EXPECT_EQ(ToolPresetExport(p, pre.c_str(), nullptr), static_cast<ZTresult>(ZTe_FAILED));
}

} // namespace
