// plugin.cpp -- loading a plug-in module file and driving its servers.
#include <dlfcn.h>

#include <ztfake/plugin.h>

namespace ztfake {

namespace {

const ZtGUID kTagDescription = Guid(ZT_GUID_TAGDESCRIPTION);
const ZtGUID kLoader = Guid(ZT_GUID_LOADER);
const ZtGUID kSaver = Guid(ZT_GUID_SAVER);
const ZtGUID kImageWrite = Guid(ZT_GUID_IMAGEWRITE);
const ZtGUID kIndexImageWrite = Guid(ZT_GUID_INDEXIMAGEWRITE);

// The interface of another GUID on the same object (one reference), or null.
void* QueryIfc(void* ifc, const ZtGUID& guid)
{
    void* out = nullptr;
    if (!ifc || ZT_FAILED(static_cast<IZtUnknown*>(ifc)->table->Query(ifc, &guid, &out)))
        return nullptr;
    return out;
}

} // namespace

PluginFile::PluginFile(const char* path, Engine& engine)
{
    m_file = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!m_file) {
        const char* why = dlerror();
        m_error = why ? why : "dlopen failed";
        return;
    }
    auto entry = reinterpret_cast<ZtModuleCreateFn>(dlsym(m_file, ZT_MODULE_ENTRY));
    if (!entry) {
        m_error = "no " ZT_MODULE_ENTRY;
        return;
    }
    m_driver = new ModuleDriver(entry, engine);
    if (!m_driver->module())
        m_error = ZT_MODULE_ENTRY " answered null";
}

PluginFile::~PluginFile()
{
    delete m_driver;
    if (m_file)
        dlclose(m_file);
}

std::vector<std::pair<std::string, ZtGUID>> PluginFile::servers() const
{
    std::vector<std::pair<std::string, ZtGUID>> out;
    if (!loaded())
        return out;
    const int32_t n = m_driver->count();
    for (int32_t i = 0; i < n; ++i) {
        ZtTagEntry tag{};
        if (ZT_SUCCEEDED(m_driver->describe(i, &tag)) && tag.value && tag.klass)
            out.emplace_back(tag.value, *tag.klass);
    }
    return out;
}

void* PluginFile::spawn(const char* name, const ZtGUID& klass) const
{
    return loaded() ? m_driver->generate(name, klass) : nullptr;
}

std::vector<std::pair<std::string, std::string>> Tags(void* instance)
{
    std::vector<std::pair<std::string, std::string>> out;
    void* tags = QueryIfc(instance, kTagDescription);
    if (!tags)
        return out;
    auto* t = static_cast<IZtTagDescription*>(tags);
    const int32_t n = t->table->Count(tags);
    for (int32_t i = 0; i < n; ++i) {
        ZtTagEntry e{};
        if (ZT_SUCCEEDED(t->table->Describe(tags, i, &e)))
            out.emplace_back(e.name ? e.name : "", e.value ? e.value : "");
    }
    ReleaseIfc(tags);
    return out;
}

LoadRun::~LoadRun()
{
    if (image)
        image->release();
}

LoadRun::LoadRun(LoadRun&& other) noexcept
    : recognized(other.recognized)
    , loaded(other.loaded)
    , cleaned(other.cleaned)
    , targetFormat(other.targetFormat)
    , targetWidth(other.targetWidth)
    , targetHeight(other.targetHeight)
    , targetColours(other.targetColours)
    , klass(other.klass)
    , image(other.image)
{
    other.image = nullptr;
}

namespace {

// Recognize with a request for the path and monitor; when it succeeds, the
// load step (loader, interface, request) gives the load's result; cleanup
// after every recognize.
template <class Load>
LoadRun Drive(void* loaderIfc, const char* path, void* monitor, Load&& load)
{
    LoadRun run;
    void* ifc = QueryIfc(loaderIfc, kLoader);
    if (!ifc)
        return run;
    auto* loader = static_cast<IZtLoader*>(ifc);
    ZtLoadRequest request{};
    request.path = path;
    request.monitor = monitor;
    request.result = ZTe_NOTFOUND;
    run.recognized = loader->table->Recognize(ifc, &request);
    if (ZT_SUCCEEDED(run.recognized)) {
        run.klass = request.klass;
        load(run, loader, ifc, request);
    }
    run.cleaned = loader->table->Cleanup(ifc, &request);
    ReleaseIfc(ifc);
    return run;
}

} // namespace

LoadRun RunLoader(void* loaderIfc, const char* path, void* monitor)
{
    return Drive(loaderIfc, path, monitor,
                 [](LoadRun& run, IZtLoader* loader, void* ifc, ZtLoadRequest& request) {
                     if (!request.targetInfo || request.loaderWord != 0)
                         return;
                     const auto* info = static_cast<const int32_t*>(request.targetInfo);
                     run.targetFormat = info[0];
                     run.targetWidth = info[1];
                     run.targetHeight = info[2];
                     run.targetColours = info[3];
                     run.image = new Image(info[0], info[1], info[2], info[3]);
                     void* destination = run.image->entry(info[3] ? kIndexImageWrite : kImageWrite);
                     run.loaded = loader->table->LoadInto(ifc, &request, destination);
                 });
}

LoadRun RunSideEffectLoader(void* loaderIfc, const char* path, void* monitor, void* destination)
{
    return Drive(loaderIfc, path, monitor,
                 [&](LoadRun& run, IZtLoader* loader, void* ifc, ZtLoadRequest& request) {
                     run.loaded = loader->table->LoadInto(ifc, &request, destination);
                 });
}

ZTresult RunSaver(void* saverIfc, void* source, const char* path, void* monitor)
{
    void* ifc = QueryIfc(saverIfc, kSaver);
    if (!ifc)
        return ZTe_NOINTERFACE;
    auto* saver = static_cast<IZtSaver*>(ifc);
    saver->table->Verify(ifc, source, nullptr);
    const ZTresult code = saver->table->Save(ifc, source, path, monitor);
    ReleaseIfc(ifc);
    return code;
}

} // namespace ztfake
