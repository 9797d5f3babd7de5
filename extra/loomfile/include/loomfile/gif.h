// gif.h -- the loader "GIF" of the plug-in loomfile: GIF files (87a and 89a)
// load as index images of 256 colours, first image only, with an RGB colour
// map, or RGBA when that image has a transparent colour. Failures and the
// success are reported on the log subsystem "io-status".
//
// Recognition walks the whole block structure once (a file cut short
// anywhere is refused) and notes where each image and graphics control
// extension lies; load writes the colour map, then decodes the first image's
// data row by row, or in the four interlace passes, stepping the caller's
// monitor after each row but the last.
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <sys/types.h>

#include <vector>

#include <ztwrap/clients.h>
#include <ztwrap/impl.h>
#include <ztwrap/log.h>
#include <ztwrap/module.h>
#include <ztwrap/wrappers.h>

#define GIF_SERVER_NAME "GIF"

class GIFLogMessage final : public CZtBrightforgeLogMessage
{
public:
    GIFLogMessage()
        : CZtBrightforgeLogMessage("io-status")
    {}
    const char* name() override { return GIF_SERVER_NAME; }
};

// The description of the image a recognised file loads into.
struct GIFTarget
{
    int32_t format; // ZT_PIXFMT_RGB, or ZT_PIXFMT_RGBA with a transparent colour
    int32_t width;
    int32_t height;
    int32_t colours; // always 256
};

// The loader's tags: its class list, file pattern, user name and log subsystem.
extern const ZtTagEntry kGIFLoaderTags[];

// One loader object serves one recognition: recognize opens and scans the
// file and leaves it at the first image's data, load decodes that image into
// the host's index image, cleanup closes the file.
class CGIFLoader final : public CZtImpl_Loader, public CZtImpl_TagTable<kGIFLoaderTags>
{
public:
    ~CGIFLoader() override;
    ZTresult recognize(ZtLoadRequest* request) override;
    ZTresult load(ZtLoadRequest* request, void* destination) override;
    ZTresult cleanup(ZtLoadRequest* request) override;

private:
    // Reading steps (gif_reader.cpp).
    ZTresult scanBlocks();
    ZTresult readImageHeader();
    ZTresult readColorTable(int packed, bool useGlobal);
    ZTresult installColorTable();
    ZTresult decodeImage(const CZtUser_Monitor& monitor);
    // Skips a sub-block chain; ZTe_FAILED (logged) at an end of file after
    // its first size byte, GIFReadError at its first.
    ZTresult skipSubBlocks();
    void close();

    GIFLogMessage m_log;
    GIFTarget m_target{};
    FILE* m_file = nullptr;
    off_t m_globalTable = 0; // offset of the global colour table, 0 when none
    int32_t m_globalSize = 0;
    std::vector<off_t> m_images;   // just past each image separator
    std::vector<off_t> m_controls; // per image: just past its graphics control label, or 0
    uint8_t m_palette[256][4];
    bool m_interlaced = false;
    bool m_transparent = false;
    CZtUser_IndexImageWrite m_image;
};
