// gif_loader.cpp -- the loader "GIF": recognition of GIF files, loading the
// first image into the host's index image, cleanup.
#include <string.h>

#include <loomfile/gif.h>

const ZtTagEntry kGIFLoaderTags[] = {
    {"loader.classList", "image", nullptr},
    {"loader.dosPattern", "*.GIF", nullptr},
    {"server.username", "Compuserve GIF", nullptr},
    {"server.logsubsystem", "io-status", nullptr},
    {},
};

namespace {

// "GIF", two digits, one lower-case letter.
bool IsSignature(const char* h)
{
    return memcmp(h, "GIF", 3) == 0 && h[3] >= '0' && h[3] <= '9' && h[4] >= '0' && h[4] <= '9' && h[5] >= 'a'
        && h[5] <= 'z';
}

} // namespace

CGIFLoader::~CGIFLoader()
{
    close();
}

void CGIFLoader::close()
{
    if (m_file)
        fclose(m_file);
    m_file = nullptr;
}

ZTresult CGIFLoader::recognize(ZtLoadRequest* request)
{
    m_log.ensureLog();
    close();
    if (!request || !request->path)
        return ZTe_FAILED;
    m_file = fopen(request->path, "rb");
    if (!m_file)
        return ZTe_FAILED; // the file stays open, if at all, until cleanup
    char header[6];
    if (fread(header, sizeof header, 1, m_file) != 1 || !IsSignature(header))
        return ZTe_FAILED;
    ZTresult result = ZTe_FAILED;
    try {
        result = scanBlocks();
        if (ZT_SUCCEEDED(result))
            result = readImageHeader();
    } catch (...) {
        m_log.info("Unknown error prevented reading.");
        result = ZTe_FAILED;
    }
    if (ZT_FAILED(result))
        return result;
    request->klass = ZtLookupGuid("image");
    request->loaderWord = 0; // the host makes the destination image
    request->targetInfo = &m_target;
    return ZTe_OK;
}

ZTresult CGIFLoader::load(ZtLoadRequest* request, void* destination)
{
    ZTresult result = ZTe_FAILED;
    CZtUser_Monitor monitor;
    try {
        m_log.ensureLog();
        if (m_file && m_image.bind(destination)) {
            result = installColorTable();
            if (ZT_SUCCEEDED(result)) {
                int w = 0, h = 0;
                m_image.Size(&w, &h);
                if (request && request->monitor && monitor.bind(request->monitor))
                    monitor.Initialize(static_cast<uint32_t>(h > 0 ? h : 0));
                result = decodeImage(monitor);
            }
        }
    } catch (...) {
        m_log.error("Loader failed with unknown error.");
        result = ZTe_FAILED;
    }
    if (ZT_SUCCEEDED(result))
        m_log.info("Image loaded successfully.");
    monitor.unbind();
    return result;
}

ZTresult CGIFLoader::cleanup(ZtLoadRequest*)
{
    close();
    m_image.unbind();
    m_images.clear();
    m_controls.clear();
    return ZTe_OK;
}
