// hdr_saver.cpp -- the saver "HDR": an image written as an RGBE file with
// run-length coded scanlines, beside the target and renamed over it when
// complete.
#include <new>

#include <ztwrap/save.h>
#include <ztwrap/wrappers.h>

#include <glowfile/hdr.h>

namespace {

const ZtTagEntry kSaverTags[] = {
    {"saver.outClass", "image", nullptr},
    {"saver.dosType", "hdr", nullptr},
    {"server.username", "Radiance High Dynamic Range HDR", nullptr},
    {"server.logsubsystem", "io-status", nullptr},
    {},
};

} // namespace

int32_t CHDRSaver::count()
{
    return ZtTagTableCount(kSaverTags);
}

ZTresult CHDRSaver::describe(int32_t index, ZtTagEntry* out)
{
    return ZtTagTableDescribe(kSaverTags, index, out);
}

ZTresult CHDRSaver::save(void* source, const char* path, void* monitor)
{
    m_log.ensureLog();
    ZTresult result = ZTe_NOACCESS;
    try {
        if (m_image.bind(source))
            result = writeFile(path, monitor);
    } catch (...) {
        m_log.error("Saver failed with unknown error.");
        result = ZTe_NOACCESS;
    }
    m_image.unbind();
    if (!ZT_FAILED(result))
        m_log.info("Image saved successfully.");
    return result;
}

// The source's "gamma" attribute (1 without one), logged when present.
float CHDRSaver::gamma()
{
    CZtUser_Attributes attributes;
    if (!attributes.bind(m_image.pointer()))
        return 1.0f;
    const int index = attributes.Lookup("gamma");
    if (index < 0)
        return 1.0f;
    const float value = static_cast<float>(attributes.FloatAt(static_cast<uint32_t>(index), 0.0));
    m_log.gamma(value);
    return value;
}

ZTresult CHDRSaver::writeFile(const char* path, void* monitor)
{
    int width = 0, height = 0;
    m_image.Size(&width, &height);
    // A file of no pixels would not load again: nothing is written.
    if (width < 1 || height < 1)
        return ZTe_FAILED;
    CZtSaveFile file; // given up (the temporary file removed) unless committed
    if (!path || !file.begin(path))
        return ZTe_NOACCESS;
    if (!rgbe::WriteHeader(file.stream(), gamma(), width, height)) {
        m_log.error("Write Error.");
        return ZTe_NOACCESS;
    }
    const size_t w = static_cast<size_t>(width);
    std::vector<uint8_t> planes;
    std::vector<float> buffer;
    try {
        planes.resize(w * 4);
        buffer.resize(w * 3);
    } catch (const std::bad_alloc&) {
        return ZTe_OUTOFMEMORY;
    }
    CZtUser_Monitor progress;
    if (monitor && progress.bind(monitor))
        progress.Initialize(static_cast<uint32_t>(height));
    for (int row = 0; row < height; ++row) {
        const auto* line = static_cast<const float*>(m_image.GetLine(row, ZT_PIXFMT_FRGB, buffer.data()));
        if (!line)
            return ZTe_FAILED;
        const rgbe::Status status = rgbe::WriteScanline(file.stream(), width, line, planes.data());
        if (status != rgbe::Status::kOk) {
            if (const char* text = rgbe::StatusText(status))
                m_log.error(text);
            return ZTe_FAILED;
        }
        if (progress.Step())
            return ZTe_ABORT;
    }
    if (!file.commit()) {
        m_log.error("Write Error.");
        return ZTe_FAILED;
    }
    return ZTe_OK;
}
