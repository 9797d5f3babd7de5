// image_paint_test_util.h -- helpers of the painting tests: the events of
// the "images" port, filled images, byte snapshots and tile access.
#pragma once

#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include <sollum/imagefile.h>
#include <sollum/imagepaint.h>
#include <sollum/imageutil.h>
#include <sollum/port.h>
#include <sollum/undo.h>
#include <sollum/zeze.h>

#include "image_test_util.h"

// Starts the image library, the image utilities and undo for a suite.
class PaintSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(ImageStartup(), 1);
        ASSERT_EQ(IUtilStartup(), 1);
        ASSERT_EQ(UndoSysStartup(), 1);
        UndoSysMasterEnable();
        UndoSysSetMax(-1);
    }
    static void TearDownTestSuite()
    {
        PortProcessQueued();
        UndoSysShutdown();
        IUtilShutdown();
        ImageShutdown();
    }
    // Two threads unless a test asks for more: the pools' paths run, and
    // no test pays for starting a thread per processor on every call.
    void SetUp() override { ZEZE_ProcessorCountOverride(2); }
    void TearDown() override
    {
        ZEZE_ProcessorCountOverride(0);
        UndoSysClear();
        PortProcessQueued();
    }
};

// One event of the "images" port.
struct PaintEvent
{
    void* object; // the image's object record
    uint32_t code;
    int r[4];
};

// Collects the events of the "images" port while it is alive.
class PaintEvents
{
public:
    PaintEvents()
    {
        PortProcessQueued();
        list().clear();
        GlobalPortAttach("images", this, Listen);
    }
    ~PaintEvents() { GlobalPortDetach("images", this); }
    PaintEvents(const PaintEvents&) = delete;
    PaintEvents& operator=(const PaintEvents&) = delete;

    // Delivers what is queued and hands out what arrived since the last call.
    std::vector<PaintEvent> Take()
    {
        PortProcessQueued();
        std::vector<PaintEvent> out;
        out.swap(list());
        return out;
    }

private:
    // The record the port delivers.
    struct View
    {
        void* image;
        int x0, y0, x1, y1;
    };
    static std::vector<PaintEvent>& list()
    {
        static std::vector<PaintEvent> events;
        return events;
    }
    static void Listen(void*, void*, uint32_t code, void* data)
    {
        auto* v = static_cast<View*>(data);
        list().push_back(PaintEvent{XObjectPtr(v->image), code, {v->x0, v->y0, v->x1, v->y1}});
    }
};

// An image whose pixel bytes follow a fixed pseudo-random pattern.
inline Ref PatternImage(int format, int w, int h, unsigned seed = 1)
{
    Ref img(ImageCreate(format, w, h));
    if (!img)
        return img; // not made: the caller stops
    DirectImage* d = ImageRawPointer(img);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < d->table.lineBytes; ++i) {
            seed = seed * 1103515245u + 12345u;
            d->table.lines[y][i] = static_cast<uint8_t>(seed >> 16);
        }
    if (format & ZT_PIXFMT_FLOAT) // keep float channels in [0, 1]
        for (int y = 0; y < h; ++y) {
            auto* f = reinterpret_cast<float*>(d->table.lines[y]);
            for (int i = 0; i < d->table.lineBytes / 4; ++i) {
                seed = seed * 1103515245u + 12345u;
                f[i] = static_cast<float>((seed >> 8) & 0xffff) / 65535.0f;
            }
        }
    return img;
}

// Every pixel the colour (float RGBA).
inline Ref SolidImage(int format, int w, int h, const float* colour)
{
    Ref img(ImageCreate(format, w, h));
    if (img)
        ImageSet(img, colour);
    return img;
}

// The pixel bytes of every line.
inline std::vector<uint8_t> Bytes(void* image)
{
    DirectImage* d = ImageRawPointer(image);
    std::vector<uint8_t> out;
    for (int y = 0; y < d->table.height; ++y)
        out.insert(out.end(), d->table.lines[y], d->table.lines[y] + d->table.lineBytes);
    return out;
}

inline EditTileGrid* Grid(void* image)
{
    return static_cast<EditTileGrid*>(ImageRawPointer(image)->editGrid);
}

inline EditTile* Tile(void* image, int tx, int ty)
{
    EditTileGrid* g = Grid(image);
    return g->tiles[ty * g->across + tx];
}

inline void Pixel(void* image, int x, int y, float* out)
{
    ImageGetPixel(image, x, y, ZT_PIXFMT_FRGBA, out);
}

// A paint callback writing the colour its user data points at; the weight
// it sets is ignored by the painting functions.
inline void PaintColour(void* user, int, int, float* colour, float* weight)
{
    memcpy(colour, user, 4 * sizeof(float));
    *weight = 0.5f;
}
