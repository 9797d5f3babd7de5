// scene_loader.cpp -- the scene loader base: recognition through the format
// reader, the load that runs the derived parser through the scene helper,
// cleanup, and paths stored relative to the file being read.
#include <ztwrap/path.h>
#include <ztwrap/scene.h>

namespace {

// Closes the reader at the end of its scope, whatever ends it.
struct ReaderClose
{
    CZtFileReader* reader;
    ~ReaderClose()
    {
        if (reader)
            reader->close();
    }
};

// IZtScene, the interface of what a scene loader produces.
constexpr const char* kSceneGuidText = "2D5F23A1-AA15-5d9d-91BD-46EE8AF3B67F";

} // namespace

ZTresult CZtSceneLoader::recognize(ZtLoadRequest* request)
{
    return ZtCatchCode([&]() -> ZTresult {
        CZtFileReader* reader = file();
        if (!reader || !request)
            return ZTe_FAILED;
        ReaderClose closer{reader};
        if (!reader->open(request->path))
            return ZTe_FAILED;
        if (reader->hasError())
            return reader->errorCode();
        if (!recognizeFile())
            return ZTe_FAILED;
        if (reader->hasError())
            return reader->errorCode();
        CZtUser_SceneService service;
        m_types[0] = service.isBound() ? service.ItemType("mesh") : 0;
        m_types[1] = 0;
        request->klass = ZtLookupGuid(kSceneGuidText);
        request->loaderWord = 0;
        request->targetInfo = m_types;
        return ZTe_OK;
    });
}

ZTresult CZtSceneLoader::load(ZtLoadRequest* request, void* scene)
{
    const ZTresult code = ZtCatchCode([&]() -> ZTresult {
        CZtFileReader* reader = file();
        if (!reader || !request || !reader->open(request->path))
            return ZTe_FAILED;
        if (request->monitor)
            reader->setMonitor(request->monitor);
        if (reader->hasError())
            return reader->errorCode();
        m_helper.begin(scene);
        if (!beginScene())
            return ZTe_FAILED;
        for (;;) {
            ZTresult status = ZTe_OK;
            const bool more = parseStep(status);
            if (ZT_FAILED(status))
                return status;
            if (!more)
                break;
            if (!m_helper.ok())
                return m_helper.result(); // ZTe_NOACCESS without a state
        }
        if (reader->hasError())
            return reader->errorCode();
        if (!endScene())
            return ZTe_FAILED;
        const ZTresult done = m_helper.end();
        return ZT_FAILED(done) ? done : ZTe_OK;
    });
    m_helper.reset();
    return code;
}

ZTresult CZtSceneLoader::cleanup(ZtLoadRequest* /*request*/)
{
    return ZtCatchCode([&]() -> ZTresult {
        m_helper.reset();
        if (CZtFileReader* reader = file())
            reader->close();
        return ZTe_OK;
    });
}

bool CZtSceneLoader::absolutePath(std::string_view path, std::string& out)
{
    CZtFileReader* reader = file();
    return ZtPathMakeAbsolute(reader ? std::string_view(reader->fileName) : std::string_view(), path, out);
}

bool CZtSceneLoader::absolutePath(std::string& path)
{
    std::string out;
    const bool answer = absolutePath(path, out);
    path = std::move(out);
    return answer;
}
