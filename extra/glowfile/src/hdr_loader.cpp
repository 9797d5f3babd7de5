// hdr_loader.cpp -- the loader "HDR": recognition of RGBE files and loading
// them into the host's image, scanline by scanline.
#include <new>

#include <ztwrap/module.h>
#include <ztwrap/wrappers.h>

#include <glowfile/hdr.h>

namespace {

const ZtTagEntry kLoaderTags[] = {
    {"loader.classList", "image", nullptr},
    {"loader.dosPattern", "*.HDR", nullptr},
    {"server.username", "Radiance High Dynamic Range HDR", nullptr},
    {"server.logsubsystem", "io-status", nullptr},
    {},
};

} // namespace

CHDRLoader::~CHDRLoader()
{
    close();
}

void CHDRLoader::close()
{
    if (m_file)
        fclose(m_file);
    m_file = nullptr;
}

int32_t CHDRLoader::count()
{
    return ZtTagTableCount(kLoaderTags);
}

ZTresult CHDRLoader::describe(int32_t index, ZtTagEntry* out)
{
    return ZtTagTableDescribe(kLoaderTags, index, out);
}

ZTresult CHDRLoader::recognize(ZtLoadRequest* request)
{
    m_log.ensureLog();
    close();
    if (!request || !request->path)
        return ZTe_FAILED;
    m_file = fopen(request->path, "rb");
    if (!m_file)
        return ZTe_FAILED;
    if (!rgbe::ReadHeader(m_file, &m_header, &m_width, &m_height))
        return ZTe_FAILED; // the file stays open until cleanup
    m_target = HDRTarget{ZT_PIXFMT_FRGB, m_width, m_height, 0};
    request->klass = ZtLookupGuid("image");
    request->loaderWord = 0; // the host makes the destination image
    request->targetInfo = &m_target;
    return ZTe_OK;
}

ZTresult CHDRLoader::load(ZtLoadRequest* request, void* destination)
{
    m_log.ensureLog();
    ZTresult result = ZTe_FAILED;
    try {
        result = readRows(request, destination);
    } catch (...) {
        m_log.error("Loader failed with unknown error.");
        result = ZTe_FAILED;
    }
    m_image.unbind();
    if (!ZT_FAILED(result))
        m_log.info("Image loaded successfully.");
    return result;
}

// Reads the scanlines into the destination image, one at a time.
ZTresult CHDRLoader::readRows(ZtLoadRequest* request, void* destination)
{
    if (!m_file || !m_image.bind(destination))
        return ZTe_FAILED;
    if (m_header.flags & rgbe::Header::kGamma) {
        CZtUser_Attributes attributes;
        if (attributes.bind(destination)) {
            const int index = m_image.AddAttribute("gamma", "float");
            if (index >= 0) {
                attributes.SetFlt(static_cast<uint32_t>(index), static_cast<double>(m_header.gamma));
                m_log.gamma(m_header.gamma);
            }
        }
    }
    const size_t width = static_cast<size_t>(m_width);
    std::vector<uint8_t> planes;
    std::vector<float> line;
    try {
        planes.resize(width * 4);
        line.resize(width * 3);
    } catch (const std::bad_alloc&) {
        m_log.error("Not enough memory for line buffers.");
        return ZTe_FAILED;
    }
    CZtUser_Monitor monitor;
    if (request && request->monitor && monitor.bind(request->monitor))
        monitor.Initialize(static_cast<uint32_t>(m_height));
    ZTresult result = ZTe_FAILED;
    for (int row = 0; row < m_height; ++row) {
        const rgbe::Status status = rgbe::ReadScanline(m_file, m_width, planes.data(), line.data());
        if (status != rgbe::Status::kOk) {
            m_log.error(rgbe::StatusText(status));
            m_log.error("Unable to read entire image.");
            return ZTe_FAILED;
        }
        result = m_image.SetLine(row, ZT_PIXFMT_FRGB, line.data());
        if (ZT_FAILED(result))
            return result;
        if (monitor.Step())
            return ZTe_ABORT;
    }
    return result;
}

ZTresult CHDRLoader::cleanup(ZtLoadRequest*)
{
    close();
    m_image.unbind();
    return ZTe_OK;
}
