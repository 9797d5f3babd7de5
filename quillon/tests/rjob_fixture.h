// rjob_fixture.h -- the render job module started per test, a recording
// layered-image saver that pulls every row and can fail on request, and
// helpers to read a render buffer through its interface.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <ztimage.h>
#include <ztrender.h>

#include <sollum/guid.h>
#include <sollum/host.h>
#include <sollum/image.h>
#include <sollum/xcom.h>

#include <quillon/rjob.h>

namespace rjobfx {

// What the saver saw: per layer its name, channel names and all rows.
struct SavedLayer
{
    std::string name;
    std::vector<std::string> channels;
    std::vector<float> pixels; // row after row, channels per pixel
};

struct Saver
{
    ZTresult answer = ZTe_OK;
    int saves = 0;
    std::vector<SavedLayer> layers;
};

inline Saver*& CurrentSaver()
{
    static Saver* s = nullptr;
    return s;
}

// Reads every layer of a layered image (IZtLayeredImage).
inline std::vector<SavedLayer> ReadLayers(void* layered)
{
    std::vector<SavedLayer> out;
    auto* l = static_cast<IZtLayeredImage*>(layered);
    const int n = l->table->LayerCount(layered);
    for (int i = 0; i < n; ++i) {
        SavedLayer saved;
        const char* name = nullptr;
        l->table->LayerName(layered, i, &name);
        saved.name = name ? name : "";
        void* image = nullptr;
        if (ZT_FAILED(l->table->LayerImage(layered, i, &image)) || !image) {
            out.push_back(saved);
            continue;
        }
        const int channels = ImageGetFormat(image) & 7;
        for (int c = 0; c < channels; ++c) {
            const char* channel = nullptr;
            l->table->ChannelName(layered, i, c, &channel);
            saved.channels.push_back(channel ? channel : "(null)");
        }
        const int w = ImageWidth(image);
        const int h = ImageHeight(image);
        std::vector<float> row(static_cast<size_t>(w) * 4);
        for (int y = 0; y < h; ++y) {
            const auto* line = static_cast<const float*>(ImageDataLine(image, y, ImageGetFormat(image), row.data()));
            saved.pixels.insert(saved.pixels.end(), line, line + static_cast<size_t>(w) * channels);
        }
        XObjectRelease(image);
        out.push_back(saved);
    }
    return out;
}

inline ZTresult SaverVerify(void*, void*, void*) noexcept
{
    return ZTe_NOTIMPL;
}

inline ZTresult SaverSave(void*, void* object, const char*, void*) noexcept
{
    Saver* s = CurrentSaver();
    if (!s)
        return ZTe_FAILED;
    ++s->saves;
    s->layers = ReadLayers(object);
    return s->answer;
}

inline IZtSaverTable g_saverTable = {nullptr, nullptr, nullptr, SaverVerify, SaverSave};

inline void* MakeSaver(void*)
{
    return XObjectAllocate("rjobtest.saver", nullptr, GUIDLookup("saver"));
}

class RJobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(RenderJobStartup(), 1);
        if (!XCOMSetPacket("rjobtest.saver", 0, nullptr, nullptr)) {
            XCOMDefineObject("rjobtest.saver", nullptr);
            XCOMAddInterface("rjobtest.saver", GUIDLookup("saver"), &g_saverTable);
        }
        ServerRecord* s = HostAddBuiltIn("saver", "$RJobTest", MakeSaver, nullptr);
        ASSERT_NE(s, nullptr);
        HostAddTag(s, "saver.outClass", "layeredimage");
        CurrentSaver() = &saver_;
    }
    void TearDown() override
    {
        CurrentSaver() = nullptr;
        if (ServerRecord* s = HostLookupServer("saver", "$RJobTest", 0))
            ServerRemove(s);
        RenderJobShutdown();
    }

    Saver saver_;
};

inline const IZtRenderBufferTable* T(void* buffer)
{
    return static_cast<IZtRenderBuffer*>(buffer)->table;
}

} // namespace rjobfx
