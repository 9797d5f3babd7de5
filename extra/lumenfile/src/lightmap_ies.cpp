// lightmap_ies.cpp -- the loader "ies": recognition reads the whole profile,
// load samples it into the light map and adds the attributes, cleanup
// releases the profile. Also the helpers both loaders share.
#include <lumenfile/lightmap.h>

#include <math.h>

#include <algorithm>
#include <vector>

const ZtTagEntry kIESLoaderTags[] = {
    {"loader.classList", "image", nullptr},
    {"loader.dosPattern", "*.ies", nullptr},
    {},
};

namespace {

const double kFeet = 0.3048; // metres

} // namespace

// ---- shared by both loaders ---------------------------------------------------

void LightMapRecognized(ZtLoadRequest* request, LightMapTarget* target, const char* format)
{
    *target = {ZT_PIXFMT_FGREY, LIGHTMAP_SIDE, LIGHTMAP_SIDE, 0};
    request->klass = ZtLookupGuid("image");
    request->loaderWord = 0; // the host makes the destination image
    request->targetInfo = target;
    request->format = format;
}

void LightMapAttribute(const CZtUser_ImageWrite& image, const CZtUser_Attributes& attributes,
                       const char* name, double value)
{
    const int index = image.AddAttribute(name, "float");
    if (index >= 0)
        attributes.SetFlt(static_cast<uint32_t>(index), value);
}

void LightMapAttribute(const CZtUser_ImageWrite& image, const CZtUser_Attributes& attributes,
                       const char* name, const char* text)
{
    const int index = image.AddAttribute(name, "string");
    if (index >= 0)
        attributes.SetString(static_cast<uint32_t>(index), text);
}

// ---- the IES light map --------------------------------------------------------

IESLightMap::IESLightMap(const IESProfile& p)
    : m_profile(p)
{
    for (int32_t h = 0; h < p.horizontalCount; ++h)
        for (int32_t v = 0; v < p.verticalCount; ++v)
            if (m_peak < 0.0f || p.candela[h][v] > m_peak)
                m_peak = p.candela[h][v];
    m_maxV = *std::max_element(p.verticalAngles, p.verticalAngles + p.verticalCount);
    m_maxH = *std::max_element(p.horizontalAngles, p.horizontalAngles + p.horizontalCount);
    // The last horizontal angle tells which part of the circle is stored.
    const float last = p.horizontalAngles[p.horizontalCount - 1];
    m_mode = last <= 0.0f ? 1 : last == 90.0f ? 2 : last == 180.0f ? 3 : 0;
}

lumen::Bracket IESLightMap::column(double phi) const
{
    switch (m_mode) {
    case 1:
        phi = 0.0;
        break;
    case 2:
        if (phi > 90.0 && phi <= 180.0)
            phi = 180.0 - phi;
        else if (phi > 180.0 && phi < 270.0)
            phi = phi - 180.0;
        else if (phi >= 270.0)
            phi = 360.0 - phi;
        break;
    case 3:
        if (phi > 180.0)
            phi = 360.0 - phi;
        break;
    default:
        break;
    }
    if (phi > 340.0 && phi > m_maxH)
        phi = 360.0 - phi;
    phi = std::min(phi, static_cast<double>(m_maxH));
    return lumen::Around(m_profile.horizontalAngles, static_cast<size_t>(m_profile.horizontalCount), phi);
}

lumen::Bracket IESLightMap::row(double theta) const
{
    theta = std::min(theta, static_cast<double>(m_maxV));
    return lumen::Around(m_profile.verticalAngles, static_cast<size_t>(m_profile.verticalCount), theta);
}

double IESLightMap::value(const lumen::Bracket& h, const lumen::Bracket& v) const
{
    const float* lo = m_profile.candela[h.lower];
    const float* hi = m_profile.candela[h.upper];
    const double a = lo[v.lower] + (static_cast<double>(hi[v.lower]) - lo[v.lower]) * h.weight;
    const double b = lo[v.upper] + (static_cast<double>(hi[v.upper]) - lo[v.upper]) * h.weight;
    return a + (b - a) * v.weight;
}

// ---- the loader ---------------------------------------------------------------

CIESLoader::~CIESLoader()
{
    if (m_hasProfile)
        IESFreeProfile(&m_profile);
}

ZTresult CIESLoader::recognize(ZtLoadRequest* request)
{
    if (m_hasProfile)
        IESFreeProfile(&m_profile);
    m_hasProfile = false;
    if (!request || !request->path || !IESReadFile(request->path, &m_profile))
        return ZTe_FAILED;
    m_hasProfile = true;
    LightMapRecognized(request, &m_target, "ies");
    return ZTe_OK;
}

ZTresult CIESLoader::load(ZtLoadRequest* request, void* destination)
{
    CZtUser_ImageWrite image;
    if (!m_hasProfile || !image.bind(destination))
        return ZTe_FAILED;
    CZtUser_Monitor monitor;
    if (request && request->monitor)
        monitor.bind(request->monitor);
    int w = 0, h = 0;
    image.Size(&w, &h);
    if (w <= 0 || h <= 0)
        return ZTe_FAILED;
    monitor.Initialize(static_cast<uint32_t>(h));

    const IESLightMap map(m_profile);
    float peak = map.peak();
    CZtUser_Attributes attributes;
    if (attributes.bind(destination)) {
        const double unit = m_profile.unitsType == 1 ? kFeet : 1.0;
        const double width = fabs(m_profile.width);
        const double length = m_profile.length > 0.0f ? m_profile.length : LIGHTMAP_ROUND_AREA * width;
        LightMapAttribute(image, attributes, "LightMap.Lumens", static_cast<double>(peak));
        LightMapAttribute(image, attributes, "Luminaire.Width", width * unit);
        LightMapAttribute(image, attributes, "Luminaire.Height", length * unit);
        if (m_profile.fileName && *m_profile.fileName)
            LightMapAttribute(image, attributes, "Luminaire.Name", m_profile.fileName);
    } else {
        peak = 1.0f; // raw candela values
    }
    // Divided in double, so the peak itself maps to exactly 1.0.
    const double scale = peak > 0.0f ? 1.0 / peak : peak;
    std::vector<lumen::Bracket> columns(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x)
        columns[static_cast<size_t>(x)] = map.column(x * 360.0 / w);
    std::vector<float> row(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        const lumen::Bracket vertical = map.row(y * 180.0 / h);
        for (size_t x = 0; x < row.size(); ++x)
            row[x] = static_cast<float>(static_cast<float>(map.value(columns[x], vertical)) * scale);
        const ZTresult written = image.SetLine(y, ZT_PIXFMT_FGREY, row.data());
        if (ZT_FAILED(written))
            return written;
        if (monitor.isBound()) {
            const ZTresult step = monitor.Increment(1);
            if (ZT_FAILED(step))
                return step;
        }
    }
    return ZTe_OK;
}

ZTresult CIESLoader::cleanup(ZtLoadRequest*)
{
    if (m_hasProfile)
        IESFreeProfile(&m_profile);
    m_hasProfile = false;
    return ZTe_OK;
}
