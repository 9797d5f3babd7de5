// clip_fixture.h -- what the clip tests share: the scene fixture with the
// clip module started, a temporary folder made (and removed) by the test,
// Targa files written through the image library, and helpers that make
// clips and set their channels in "setup".
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sollum/image.h>
#include <sollum/imagecache.h>
#include <sollum/imagefile.h>
#include <sollum/evalstack.h>
#include <sollum/guid.h>
#include <sollum/mt.h>
#include <sollum/xcom.h>

#include <quillon/clip.h>
#include <quillon/itemtype.h>

#include "iloc_fixture.h"

class ClipTest : public SceneModuleTest<ClipStartup, ClipShutdown>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SceneModuleTest::SetUp());
        char tmpl[] = "/tmp/clip_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        ILoadCachePurgeImmediate(nullptr);
        EvalStackPurgeImmediate();
        SceneModuleTest::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    std::string Path(const std::string& name) const { return dir + "/" + name; }

    // A w x h Targa file of the format whose row y is grey y / h (alpha 0.5).
    bool WriteImage(const std::string& path, int w = 4, int h = 4, int format = ZT_PIXFMT_RGBA)
    {
        void* image = ImageCreate(static_cast<PixelFormat>(format), w, h);
        if (!image)
            return false;
        void* write = ImageToWritable(image);
        if (!write) {
            XObjectRelease(image);
            return false;
        }
        std::vector<float> line(4 * static_cast<size_t>(w));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const float g = static_cast<float>(y) / static_cast<float>(h);
                line[4 * x] = line[4 * x + 1] = line[4 * x + 2] = g;
                line[4 * x + 3] = 0.5f;
            }
            ImageSetLine(write, y, ZT_PIXFMT_FRGBA, line.data());
        }
        XObjectRelease(write);
        const int saved = ImageSave(image, "$Targa", path.c_str(), nullptr);
        XObjectRelease(image);
        return saved == 1;
    }

    CineItem* Clip(const char* typeName) { return Make(CineLookupType(typeName)); }

    int32_t Channel(CineItem* item, const char* name) { return CineItemLookupChannel(item, name); }
    bool SetText(CineItem* item, const char* name, const std::string& text)
    {
        return CineActionSetString(setup, item, Channel(item, name), text.c_str()) == 1;
    }
    bool SetInt(CineItem* item, const char* name, int value)
    {
        bool ok = false;
        Step([&] { ok = CineActionSetConstantInt(setup, item, Channel(item, name), value) == 1; });
        return ok;
    }
    bool SetFloat(CineItem* item, const char* name, double value)
    {
        bool ok = false;
        Step([&] { ok = CineActionSetConstant(setup, item, Channel(item, name), value) == 1; });
        return ok;
    }

    // The still's "filename" in the action.
    static std::string Filename(CineAction* action, CineItem* item)
    {
        auto* text = static_cast<const char*>(CineActionValueCust(action, item, CineItemLookupChannel(item, "filename")));
        return text ? text : "";
    }

    // The clip's evaluated image stack (owned by the evaluation).
    EvalStack* Stack(CineEval* eval, CineItem* item)
    {
        return static_cast<EvalStack*>(CineEvalChannelVal(eval, item, Channel(item, "imageStack")));
    }

    std::string dir;
};

// The stack filter names of a stack, bottom first.
inline std::vector<std::string> FilterNames(EvalStack* stack)
{
    std::vector<std::string> names;
    for (EvalStack* s = stack; s; s = EvalStackSource(s)) {
        void* path = EvalStackPath(s, 0);
        void* filter = path ? XObjectQuery(path, GUIDLookup(EVAL_GUID_FILTER)) : nullptr;
        if (!filter)
            break;
        auto* table = *static_cast<IZtEvalFilterTable**>(filter);
        names.insert(names.begin(), table->TypeName(filter));
        XObjectRelease(filter);
    }
    return names;
}
