// Targa files: reading every accepted type and origin, refusing the rest,
// failing on runs that cross a line and on short files, writing exact bytes,
// round trips, and files that an outside reader writes and reads.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <magick.h>
#include <sollum/ckpt.h>
#include <sollum/stream.h>
#include <sollum/targa.h>

#include "image_test_util.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Header(uint8_t type, int width, int height, uint8_t depth, uint8_t descriptor, uint8_t idLength = 0)
{
    Bytes h(18, 0);
    h[0] = idLength;
    h[2] = type;
    h[12] = static_cast<uint8_t>(width);
    h[13] = static_cast<uint8_t>(width >> 8);
    h[14] = static_cast<uint8_t>(height);
    h[15] = static_cast<uint8_t>(height >> 8);
    h[16] = depth;
    h[17] = descriptor;
    return h;
}

Bytes Cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Decodes a file held in memory into a new image of the file's format; the
// code of the step that failed otherwise.
struct Decoded
{
    ZTresult header = ZTe_FAILED;
    ZTresult pixels = ZTe_FAILED;
    TargaState state{};
    void* image = nullptr;
    Decoded() = default;
    Decoded(Decoded&& o) noexcept
        : header(o.header)
        , pixels(o.pixels)
        , state(o.state)
        , image(o.image)
    {
        o.image = nullptr;
    }
    ~Decoded()
    {
        if (image)
            XObjectRelease(image);
    }
};

Decoded Decode(const Bytes& file, int format = 0)
{
    Decoded d;
    ReadStream* in = MemStrmReadCreate(file.data(), static_cast<int64_t>(file.size()), 0);
    if (!in)
        return d; // not made: nothing decoded
    d.header = TargaReadHeader(&d.state, in);
    if (d.header == ZTe_OK) {
        d.image = ImageCreate(format ? format : d.state.format, d.state.width, d.state.height);
        Ref w = Writable(d.image);
        d.pixels = w ? TargaReadPixels(&d.state, w) : ZTe_OUTOFMEMORY;
    }
    StrmReadDestroy(in);
    return d;
}

Bytes Line(void* image, int y, int format)
{
    const int w = ImageWidth(image);
    Bytes out(static_cast<size_t>(w) * 16);
    const auto* p = static_cast<const uint8_t*>(ImageDataLine(image, y, format, out.data()));
    return Bytes(p, p + static_cast<size_t>(w) * PixelFormatBytes(format));
}

Bytes Encode(void* image, ZTresult* code)
{
    WriteStream* out = MemStrmWriteCreate();
    if (!out) { // not made: no bytes
        *code = ZTe_OUTOFMEMORY;
        return {};
    }
    *code = TargaWriteImage(image, out, nullptr);
    const auto length = static_cast<size_t>(out->length);
    auto* data = static_cast<uint8_t*>(MemStrmWritePurge(out, nullptr));
    Bytes bytes(data, data + (data ? length : 0));
    MemStrmFreeBlock(data);
    StrmWriteDestroy(out);
    return bytes;
}

Bytes ReadFile(const std::string& path)
{
    Bytes b;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        int c;
        while ((c = fgetc(f)) != EOF)
            b.push_back(static_cast<uint8_t>(c));
        fclose(f);
    }
    return b;
}

void WriteFile(const std::string& path, const Bytes& b)
{
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(b.data(), 1, b.size(), f);
    fclose(f);
}

// A folder of the test's own, removed at the end.
class Targa : public ImageSuite
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/targa_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { (void)!system(("rm -rf '" + dir_ + "'").c_str()); }
    std::string Path(const char* name) const { return dir_ + "/" + name; }
    std::string dir_;
};

TEST_F(Targa, TrueColourOriginsAndAlpha)
{
    const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    Decoded up = Decode(Cat(Header(2, 2, 2, 24, 0), pixels));
    ASSERT_EQ(up.header, ZTe_OK);
    ASSERT_EQ(up.pixels, ZTe_OK);
    EXPECT_EQ(ImageGetFormat(up.image), 3);
    EXPECT_EQ(Line(up.image, 0, 3), (Bytes{9, 8, 7, 12, 11, 10}));
    EXPECT_EQ(Line(up.image, 1, 3), (Bytes{3, 2, 1, 6, 5, 4}));
    EXPECT_EQ(Line(up.image, 1, 4), (Bytes{3, 2, 1, 255, 6, 5, 4, 255})) << "depth 24 reads opaque";

    Decoded down = Decode(Cat(Header(2, 2, 2, 24, 0x2f), pixels)); // low bits ignored
    ASSERT_EQ(down.pixels, ZTe_OK);
    EXPECT_EQ(Line(down.image, 0, 3), (Bytes{3, 2, 1, 6, 5, 4}));
    EXPECT_EQ(Line(down.image, 1, 3), (Bytes{9, 8, 7, 12, 11, 10}));

    // Depth 32 keeps the fourth byte; an image ID is skipped.
    Decoded alpha =
        Decode(Cat(Cat(Header(2, 2, 1, 32, 0x20, 3), {'a', 'b', 'c'}), {1, 2, 3, 40, 4, 5, 6, 50}));
    ASSERT_EQ(alpha.pixels, ZTe_OK);
    EXPECT_EQ(ImageGetFormat(alpha.image), 4);
    EXPECT_EQ(Line(alpha.image, 0, 4), (Bytes{3, 2, 1, 40, 6, 5, 4, 50}));
}

TEST_F(Targa, GreyAndRunLengthTypes)
{
    Decoded grey = Decode(Cat(Header(3, 3, 1, 8, 0x20), {10, 20, 30}));
    ASSERT_EQ(grey.pixels, ZTe_OK);
    EXPECT_EQ(ImageGetFormat(grey.image), 1);
    EXPECT_EQ(Line(grey.image, 0, 1), (Bytes{10, 20, 30}));

    // Grey run-length, depth field not examined: a raw packet of 2 and a run of 2.
    Decoded greyRuns = Decode(Cat(Header(11, 4, 1, 16, 0x20), {0x01, 7, 8, 0x81, 9}));
    ASSERT_EQ(greyRuns.pixels, ZTe_OK);
    EXPECT_EQ(ImageGetFormat(greyRuns.image), 1);
    EXPECT_EQ(Line(greyRuns.image, 0, 1), (Bytes{7, 8, 9, 9}));

    // True-colour run-length, bottom-up: a run of 4 fills the line.
    Decoded run = Decode(Cat(Header(10, 4, 2, 24, 0), {0x83, 1, 2, 3, 0x00, 4, 5, 6, 0x82, 7, 8, 9}));
    ASSERT_EQ(run.pixels, ZTe_OK);
    EXPECT_EQ(Line(run.image, 1, 3), (Bytes{3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1}));
    EXPECT_EQ(Line(run.image, 0, 3), (Bytes{6, 5, 4, 9, 8, 7, 9, 8, 7, 9, 8, 7}));

    // Packets that cross the end of their line fail the load with the I/O code.
    struct
    {
        const char* what;
        Bytes data;
    } crossing[] = {
        {"run of five", {0x84, 1, 2, 3}},
        {"raw packet of five", {0x04, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}},
        {"run across the line end", {0x82, 1, 2, 3, 0x81, 4, 5, 6}},
    };
    for (const auto& c : crossing) {
        Decoded bad = Decode(Cat(Header(10, 4, 2, 24, 0x20), c.data));
        EXPECT_EQ(bad.pixels, ZTe_IO_ERROR) << c.what;
    }
}

TEST_F(Targa, RefusedHeadersGoToTheNextLoader)
{
    struct
    {
        const char* what;
        Bytes header;
    } refused[] = {
        {"colour-mapped type 1", Header(1, 2, 2, 8, 0)},
        {"colour-mapped run-length type 9", Header(9, 2, 2, 8, 0)},
        {"colour map present",
         [] {
             Bytes h = Header(2, 2, 2, 24, 0);
             h[1] = 1;
             return h;
         }()},
        {"true-colour depth 16", Header(2, 2, 2, 16, 0)},
        {"descriptor 0x10", Header(2, 2, 2, 24, 0x10)},
        {"descriptor 0x30", Header(2, 2, 2, 24, 0x30)},
        {"zero width", Header(2, 0, 2, 24, 0)},
        {"zero height", Header(10, 2, 0, 32, 0)},
        {"short header", Bytes(10, 0)},
    };
    for (const auto& r : refused) {
        Decoded d = Decode(Cat(r.header, Bytes(64, 0)));
        EXPECT_EQ(d.header, ZTe_FAILED) << r.what;
    }
}

TEST_F(Targa, ShortFilesFailInsteadOfShowingUndecodedPixels)
{
    // Uncompressed: the header already sees that the data is short.
    const Bytes shortBodies[] = {
        Cat(Header(2, 2, 2, 24, 0), {1, 2, 3, 4, 5, 6, 7, 8}), // a pixel missing
        Cat(Header(3, 4, 2, 8, 0), {1, 2, 3, 4}),              // a line missing
    };
    for (const auto& file : shortBodies)
        EXPECT_EQ(Decode(file).header, ZTe_IO_SHORTREAD);
    // Run-length: the packets tell.
    const Bytes shortPackets[] = {
        Cat(Header(10, 4, 1, 24, 0), {0x01, 1, 2, 3}), // packets end early
        Cat(Header(11, 4, 1, 8, 0), {0x83}),           // run without its value
    };
    for (const auto& file : shortPackets) {
        Decoded d = Decode(file);
        ASSERT_EQ(d.header, ZTe_OK);
        EXPECT_EQ(d.pixels, ZTe_IO_SHORTREAD);
    }
}

// A small file declaring a huge image is refused before any image is made,
// so the refusal costs no time; a failed load leaves no frame or action.
TEST_F(Targa, HostileSizesAreRefusedAtTheHeader)
{
    const Bytes hostile[] = {
        Cat(Header(2, 65535, 65535, 32, 0), Bytes(1024, 0)),
        Cat(Header(3, 65535, 65535, 8, 0), Bytes(1024, 0)),
        Cat(Header(10, 65535, 65535, 24, 0), Bytes(1024, 0x7f)), // needs 33 million bytes at least
    };
    for (const auto& file : hostile)
        EXPECT_EQ(Decode(file).header, ZTe_IO_SHORTREAD);
    // Loads that fail at the header and in the pixels, more times than
    // actions can be armed: each leaves the frames as it found them.
    const std::string huge = Path("huge.tga"), cut = Path("cut.tga");
    WriteFile(huge, hostile[0]);
    WriteFile(cut, Cat(Header(10, 4, 1, 24, 0), {0x01, 1, 2, 3}));
    const int level = CkptLevel(), armed = CkptArmed();
    for (int i = 0; i < 300; ++i)
        for (const std::string& path : {huge, cut}) {
            ZTresult code = 0;
            EXPECT_EQ(TargaLoadFile(path.c_str(), &code), nullptr);
            ASSERT_EQ(code, ZTe_IO_SHORTREAD) << path << ", load " << i;
        }
    EXPECT_EQ(CkptLevel(), level);
    EXPECT_EQ(CkptArmed(), armed);
}

TEST_F(Targa, WritingGivesTheExactBytes)
{
    Ref rgb(ImageCreate(3, 3, 1));
    ASSERT_MADE(rgb);
    const uint8_t px[9] = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    ImageSetLine(Writable(rgb), 0, 3, px);
    ZTresult code = 0;
    const Bytes expected = {0, 0, 2,  0,  0,  0,  0,  0,  0,  0,  0,  0,  3, 0,
                            1, 0, 24, 32, 30, 20, 10, 60, 50, 40, 90, 80, 70};
    EXPECT_EQ(Encode(rgb, &code), expected);
    EXPECT_EQ(code, ZTe_OK);

    Ref flt(ImageCreate(12, 1, 2));
    ASSERT_MADE(flt);
    const float fpx[8] = {1.0f, 0.0f, 0.5f, 0.25f, 0.0f, 1.0f, 0.0f, 1.0f};
    ImageSetLine(Writable(flt), 0, 12, fpx);
    ImageSetLine(Writable(flt), 1, 12, fpx + 4);
    const Bytes f = Encode(flt, &code);
    ASSERT_EQ(f.size(), 18u + 8u);
    EXPECT_EQ(f[16], 32);
    EXPECT_EQ(f[17], 0x20);
    EXPECT_EQ(Bytes(f.begin() + 18, f.end()), (Bytes{128, 0, 255, 64, 0, 255, 0, 255}));

    Ref grey(ImageCreate(1, 2, 1));
    ASSERT_MADE(grey);
    const uint8_t g[2] = {7, 200};
    ImageSetLine(Writable(grey), 0, 1, g);
    const Bytes gb = Encode(grey, &code);
    ASSERT_EQ(gb.size(), 18u + 6u);
    EXPECT_EQ(gb[16], 24);
    EXPECT_EQ(Bytes(gb.begin() + 18, gb.end()), (Bytes{7, 7, 7, 200, 200, 200}));
    EXPECT_EQ(gb[12], 2);
    EXPECT_EQ(gb[14], 1);
}

TEST_F(Targa, SidesAboveTheFieldsAreRefused)
{
    const std::string path = Path("wide.tga");
    WriteFile(path, {1, 2, 3});
    // No image at all (a make that failed, handed on) is refused the same way.
    ZTresult code = 0;
    EXPECT_TRUE(Encode(nullptr, &code).empty());
    EXPECT_EQ(code, ZTe_INVALIDARG);
    EXPECT_EQ(TargaSaveFile(nullptr, path.c_str(), nullptr), ZTe_INVALIDARG);
    EXPECT_EQ(ReadFile(path), (Bytes{1, 2, 3})) << "the old file stays";
    Ref wide(ImageCreate(1, 65536, 1));
    ASSERT_MADE(wide);
    code = 0;
    EXPECT_TRUE(Encode(wide, &code).empty());
    EXPECT_EQ(code, ZTe_INVALIDARG);
    EXPECT_EQ(TargaSaveFile(wide, path.c_str(), nullptr), ZTe_INVALIDARG);
    EXPECT_EQ(ReadFile(path), (Bytes{1, 2, 3})) << "the old file stays";
    Ref edge(ImageCreate(1, 65535, 1));
    ASSERT_MADE(edge);
    const Bytes b = Encode(edge, &code);
    ASSERT_EQ(code, ZTe_OK);
    ASSERT_GE(b.size(), 18u);
    EXPECT_EQ(b[12], 0xff);
    EXPECT_EQ(b[13], 0xff);
}

TEST_F(Targa, FilesRoundTripAndReplaceOnlyWhenComplete)
{
    for (int format : {3, 4}) {
        Ref image(ImageCreate(format, 5, 4));
        ASSERT_MADE(image);
        Ref w = Writable(image);
        ASSERT_MADE(w);
        for (int y = 0; y < 4; ++y) {
            uint8_t line[20];
            for (int i = 0; i < 20; ++i)
                line[i] = static_cast<uint8_t>(y * 37 + i * 11);
            ImageSetLine(w, y, format, line);
        }
        const std::string path = Path("round.tga");
        WriteFile(path, {9, 9, 9});
        ASSERT_EQ(TargaSaveFile(image, path.c_str(), nullptr), ZTe_OK);
        ZTresult code = ZTe_FAILED;
        Ref back(TargaLoadFile(path.c_str(), &code));
        ASSERT_EQ(code, ZTe_OK);
        ASSERT_EQ(ImageGetFormat(back), format);
        for (int y = 0; y < 4; ++y)
            EXPECT_EQ(Line(back, y, format), Line(image, y, format)) << "format " << format << " line " << y;
    }
    // A save that cannot write leaves nothing behind.
    Ref image(ImageCreate(3, 2, 2));
    ASSERT_MADE(image);
    EXPECT_EQ(TargaSaveFile(image, Path("missing/x.tga").c_str(), nullptr), ZTe_FAILED);
    EXPECT_EQ(system(("test -z \"$(ls -A '" + dir_ + "' | grep -v round.tga)\"").c_str()), 0)
        << "no temporary file is left";
}

TEST_F(Targa, SavesOnSeveralThreadsKeepTheirOwnState)
{
    std::vector<std::thread> threads;
    ZTresult codes[4] = {};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            void* image = ImageCreate(t % 2 ? 4 : 3, 64 + t, 32);
            ASSERT_MADE(image);
            void* w = XObjectQuery(image, GUIDLookup(ZT_GUID_IMAGEWRITE));
            ASSERT_MADE(w);
            Bytes line(static_cast<size_t>(64 + t) * 4, static_cast<uint8_t>(t * 50));
            for (int y = 0; y < 32; ++y)
                ImageSetLine(w, y, t % 2 ? 4 : 3, line.data());
            XObjectRelease(w);
            codes[t] =
                TargaSaveFile(image, Path(("t" + std::to_string(t) + ".tga").c_str()).c_str(), nullptr);
            XObjectRelease(image);
        });
    }
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < 4; ++t) {
        ASSERT_EQ(codes[t], ZTe_OK);
        const Bytes b = ReadFile(Path(("t" + std::to_string(t) + ".tga").c_str()));
        const size_t bytes = t % 2 ? 4 : 3;
        ASSERT_EQ(b.size(), 18 + (64 + t) * 32 * bytes) << t;
        EXPECT_EQ(b[12], 64 + t);
        EXPECT_EQ(b[18], t * 50);
        EXPECT_EQ(b.back(), t * 50);
    }
}

// ---- files of an outside reader and writer ----------------------------------

const char* DataDir()
{
    const char* d = getenv("GLISTEN_TEST_DATA");
    return d ? d : "sollum/tests/data";
}

Bytes Rgba(void* image)
{
    Bytes all;
    for (int y = 0; y < ImageHeight(image); ++y) {
        const Bytes l = Line(image, y, 4);
        all.insert(all.end(), l.begin(), l.end());
    }
    return all;
}

TEST_F(Targa, OutsideMadeFilesLoad)
{
    // Made by ImageMagick: bottom-up, 32-bit run-length; bottom-up 24-bit;
    // bottom-up grey run-length. Expected: its own reading, oriented.
    struct
    {
        const char* name;
        int format, width, height;
        Bytes rgba;
    } files[] = {
        {"rle32.tga", 4, 5, 3, {0xff, 0, 0, 0xff, 0xff, 0,    0,    0xff, 0xff, 0, 0, 0xff,
                                0xff, 0, 0, 0xff, 0,    0xff, 0,    0xff, 0xff, 0, 0, 0xff,
                                0xff, 0, 0, 0xff, 0x85, 0x0a, 0x0f, 0xff, 0xff, 0, 0, 0xff,
                                0xff, 0, 0, 0xff, 0,    0,    0xff, 0xff, 0xff, 0, 0, 0xff,
                                0xff, 0, 0, 0xff, 0xff, 0,    0,    0xff, 0xff, 0, 0, 0xff}},
        {"bottomup24.tga", 3, 4, 3, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                     0xc8, 0x64, 0x32, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                     0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0,    0,    0,    0xff,
                                     0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
        {"greyrle.tga", 1, 6, 2, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                  0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                  0x7f, 0x7f, 0x7f, 0xff, 0,    0,    0,    0xff, 0,    0,    0,    0xff,
                                  0,    0,    0,    0xff, 0,    0,    0,    0xff, 0,    0,    0,    0xff}},
    };
    for (const auto& f : files) {
        const std::string path = std::string(DataDir()) + "/image/" + f.name;
        ZTresult code = ZTe_FAILED;
        Ref image(TargaLoadFile(path.c_str(), &code));
        ASSERT_EQ(code, ZTe_OK) << f.name;
        EXPECT_EQ(ImageGetFormat(image), f.format) << f.name;
        EXPECT_EQ(ImageWidth(image), f.width) << f.name;
        EXPECT_EQ(ImageHeight(image), f.height) << f.name;
        EXPECT_EQ(Rgba(image), f.rgba) << f.name;
    }
}

TEST_F(Targa, AnOutsideReaderAndWriterAgree)
{
    const std::string magick = MagickConverter();
    // scripts/setup.sh installs ImageMagick, so the check always runs.
    ASSERT_FALSE(magick.empty()) << "ImageMagick is missing: scripts/setup.sh installs it";
    // Written here, read there.
    Ref image(ImageCreate(4, 7, 5));
    ASSERT_MADE(image);
    Ref w = Writable(image);
    ASSERT_MADE(w);
    for (int y = 0; y < 5; ++y) {
        uint8_t line[28];
        for (int i = 0; i < 28; ++i)
            line[i] = static_cast<uint8_t>(y * 51 + i * 9);
        ImageSetLine(w, y, 4, line);
    }
    const std::string ours = Path("ours.tga");
    ASSERT_EQ(TargaSaveFile(image, ours.c_str(), nullptr), ZTe_OK);
    EXPECT_EQ(ShellOutput(magick + " '" + ours + "' -auto-orient rgba:- 2>/dev/null"), Rgba(image));

    // Written there (run-length, uncompressed, grey; bottom-up), read here.
    const char* made[] = {
        "-size 9x4 plasma:fractal -seed 3 -alpha set -channel A -evaluate set 60% +channel -compress RLE",
        "-size 6x5 gradient:red-blue -compress None -type TrueColor",
        "-size 8x3 gradient:white-black -type Grayscale -compress RLE",
    };
    for (const char* args : made) {
        const std::string theirs = Path("theirs.tga");
        ShellOutput(magick + " -seed 3 " + args + " '" + theirs + "' 2>/dev/null");
        ZTresult code = ZTe_FAILED;
        Ref loaded(TargaLoadFile(theirs.c_str(), &code));
        ASSERT_EQ(code, ZTe_OK) << args;
        EXPECT_EQ(Rgba(loaded),
                  ShellOutput(magick + " '" + theirs + "' -auto-orient -alpha on rgba:- 2>/dev/null"))
            << args;
    }
}

} // namespace
