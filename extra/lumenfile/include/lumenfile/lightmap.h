// lightmap.h -- the loaders "ies" and "EULumDat" of the plug-in lumenfile:
// photometric light profiles ("*.ies", "*.ldt") load as light maps, direct
// images of 256 x 256 one-channel floats (pixel format 9). Pixel (x, y) is
// the intensity towards the horizontal angle x * 360 / W and the vertical
// angle y * 180 / H, divided by the profile's peak, so the peak is 1.0.
// Attributes carry the lumens ("LightMap.Lumens"), the luminous area in
// metres ("Luminaire.Width", "Luminaire.Height") and the luminaire's names.
//
// The IES loader reads the whole profile when it recognises a file and keeps
// it until cleanup; the EULUMDAT loader reads the header to recognise and
// the whole file again to load (its map fills every column of a row alike,
// from the first stored C-plane). Neither keeps a log.
#pragma once

#include <stdint.h>

#include <ztwrap/clients.h>
#include <ztwrap/impl.h>
#include <ztwrap/module.h>
#include <ztwrap/wrappers.h>

#include <lumenfile/eulumdat.h>
#include <lumenfile/ies.h>
#include <lumenfile/number.h>

#define IES_SERVER_NAME "ies"
#define EULUMDAT_SERVER_NAME "EULumDat"

// The side of a light map, both ways.
#define LIGHTMAP_SIDE 256
// An area given by its diameter alone is taken as the square of equal area.
#define LIGHTMAP_ROUND_AREA 0.7853981635

// The description of the image a recognised file loads into.
struct LightMapTarget
{
    int32_t format; // ZT_PIXFMT_FGREY
    int32_t width;
    int32_t height;
    int32_t colours; // 0: a direct image
};

extern const ZtTagEntry kIESLoaderTags[];
extern const ZtTagEntry kEULUMDATLoaderTags[];

// The light map of an IES profile: its peak, and the intensity towards a
// direction (degrees), as the IES loader samples it. The profile must hold
// at least one angle each way.
class IESLightMap
{
public:
    explicit IESLightMap(const IESProfile& profile);
    // The largest candela value of the table, as read.
    float peak() const { return m_peak; }
    double sample(double phi, double theta) const { return value(column(phi), row(theta)); }
    // The same in steps: where a horizontal angle falls among the planes,
    // where a vertical angle falls among the vertical angles, and the value
    // there (a map computes each column and row once).
    lumen::Bracket column(double phi) const;
    lumen::Bracket row(double theta) const;
    double value(const lumen::Bracket& h, const lumen::Bracket& v) const;

private:
    const IESProfile& m_profile;
    float m_peak = -1.0f;
    float m_maxV = 0.0f, m_maxH = 0.0f;
    int m_mode = 0; // 0 full circle, 1 one plane, 2 quadrant, 3 bilateral
};

class CIESLoader final : public CZtImpl_Loader, public CZtImpl_TagTable<kIESLoaderTags>
{
public:
    ~CIESLoader() override;
    ZTresult recognize(ZtLoadRequest* request) override;
    ZTresult load(ZtLoadRequest* request, void* destination) override;
    ZTresult cleanup(ZtLoadRequest* request) override;

private:
    bool m_hasProfile = false;
    LightMapTarget m_target{};
    IESProfile m_profile{};
};

class EULUMDATLoader final : public CZtImpl_Loader, public CZtImpl_TagTable<kEULUMDATLoaderTags>
{
public:
    ZTresult recognize(ZtLoadRequest* request) override;
    ZTresult load(ZtLoadRequest* request, void* destination) override;

private:
    // Opens the request's file and reads its header: ZTe_OK or ZTe_FAILED.
    ZTresult openHeader(const ZtLoadRequest* request);

    EULUMDATStream m_in;
    LightMapTarget m_target{};
    EULUMDATProfile m_profile;
};

// Shared by both loaders: asks the request for a light map of the loader's
// target, and adds a float or string attribute to the image (nothing when
// the image refuses it).
void LightMapRecognized(ZtLoadRequest* request, LightMapTarget* target, const char* format);
void LightMapAttribute(const CZtUser_ImageWrite& image, const CZtUser_Attributes& attributes,
                       const char* name, double value);
void LightMapAttribute(const CZtUser_ImageWrite& image, const CZtUser_Attributes& attributes,
                       const char* name, const char* text);
