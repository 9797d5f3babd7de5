// lightmap_eulumdat.cpp -- the loader "EULumDat": recognition reads the
// header, load reads the whole file again and fills the light map from the
// first stored C-plane, then adds the attributes.
#include <lumenfile/lightmap.h>

#include <vector>

const ZtTagEntry kEULUMDATLoaderTags[] = {
    {"loader.classList", "image", nullptr},
    {"loader.dosPattern", "*.ldt", nullptr},
    {},
};

ZTresult EULUMDATLoader::openHeader(const ZtLoadRequest* request)
{
    if (!request || !request->path || !*request->path || !m_in.open(request->path))
        return ZTe_FAILED;
    return EULUMDATReadHeader(m_in, m_profile) == ZTe_OK ? ZTe_OK : ZTe_FAILED;
}

ZTresult EULUMDATLoader::recognize(ZtLoadRequest* request)
{
    if (ZT_FAILED(openHeader(request)))
        return ZTe_FAILED;
    m_in.close();
    LightMapRecognized(request, &m_target, "EULUMDAT");
    m_profile.clearData();
    return ZTe_OK;
}

ZTresult EULUMDATLoader::load(ZtLoadRequest* request, void* destination)
{
    CZtUser_ImageWrite image;
    if (!image.bind(destination) || ZT_FAILED(openHeader(request)))
        return ZTe_FAILED;
    int w = 0, h = 0;
    image.Size(&w, &h);
    if (w <= 0 || h <= 0) {
        m_in.close();
        return ZTe_FAILED;
    }
    CZtUser_Monitor monitor;
    if (request->monitor)
        monitor.bind(request->monitor);
    monitor.Initialize(static_cast<uint32_t>(h));
    EULUMDATReadData(m_in, m_profile);

    // Every column of a row alike: C = 0 is the first stored plane.
    const float scale = m_profile.peak > 0.0f ? 1.0f / m_profile.peak : 1.0f;
    std::vector<float> row(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        const float value = static_cast<float>(EULUMDATSample(m_profile, 0.0, y * 180.0 / h)) * scale;
        row.assign(row.size(), value);
        const ZTresult written = image.SetLine(y, ZT_PIXFMT_FGREY, row.data());
        if (ZT_FAILED(written))
            return written;
        if (monitor.isBound())
            monitor.Increment(1); // this load cannot be cancelled
    }

    CZtUser_Attributes attributes;
    if (attributes.bind(destination)) {
        const EULUMDATProfile& p = m_profile;
        if (p.peak > 0.0f && p.totalFlux > 0.0)
            LightMapAttribute(image, attributes, "LightMap.Lumens", 1000.0 * p.peak / p.totalFlux);
        const double width = p.areaWidth > 0.0f ? p.areaWidth : LIGHTMAP_ROUND_AREA * p.areaLength;
        LightMapAttribute(image, attributes, "Luminaire.Width", width * 0.001);
        LightMapAttribute(image, attributes, "Luminaire.Height", p.areaLength * 0.001);
        if (!p.luminaire.empty())
            LightMapAttribute(image, attributes, "Luminaire.Name", p.luminaire.c_str());
        if (!p.company.empty())
            LightMapAttribute(image, attributes, "Luminaire.Maker", p.company.c_str());
    }
    return ZTe_OK;
}
