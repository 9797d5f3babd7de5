// hdr.h -- the servers "HDR" of the plug-in glowfile: a loader that reads
// Radiance RGBE files into images of three float channels (pixel format
// 11), and a saver that writes any image the engine can deliver in that
// format as an RGBE file with run-length coded scanlines. Both report on the
// log subsystem "io-status". Gamma travels as the image attribute "gamma";
// the exposure of a file is read but not applied.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <vector>

#include <ztwrap/clients.h>
#include <ztwrap/impl.h>
#include <ztwrap/log.h>

#include <glowfile/rgbe.h>

// The name both servers are registered under.
#define HDR_SERVER_NAME "HDR"

class HDRLogMessage final : public CZtBrightforgeLogMessage
{
public:
    HDRLogMessage()
        : CZtBrightforgeLogMessage("io-status")
    {}
    const char* name() override { return HDR_SERVER_NAME; }
    // "Gamma=%g\n" with the value.
    void gamma(float value);
};

// The description of the image a recognised file loads into.
struct HDRTarget
{
    int32_t format;
    int32_t width;
    int32_t height;
    int32_t colours;
};

// One loader object serves one recognition: recognize opens the file and
// reads the header, load reads the scanlines into the host's image, cleanup
// closes the file.
class CHDRLoader final : public CZtImpl_Loader, public CZtImpl_TagDescription
{
public:
    ~CHDRLoader() override;
    ZTresult recognize(ZtLoadRequest* request) override;
    ZTresult load(ZtLoadRequest* request, void* destination) override;
    ZTresult cleanup(ZtLoadRequest* request) override;
    int32_t count() override;
    ZTresult describe(int32_t index, ZtTagEntry* out) override;

private:
    ZTresult readRows(ZtLoadRequest* request, void* destination);
    void close();

    HDRLogMessage m_log;
    HDRTarget m_target{};
    FILE* m_file = nullptr;
    rgbe::Header m_header;
    int m_width = 0;
    int m_height = 0;
    CZtUser_ImageWrite m_image;
};

// One saver object serves one save at a time; the file is written beside
// the target and renamed over it when complete.
class CHDRSaver final : public CZtImpl_Saver, public CZtImpl_TagDescription
{
public:
    ZTresult save(void* source, const char* path, void* monitor) override;
    int32_t count() override;
    ZTresult describe(int32_t index, ZtTagEntry* out) override;

private:
    ZTresult writeFile(const char* path, void* monitor);
    float gamma();

    HDRLogMessage m_log;
    CZtUser_Image m_image;
};
