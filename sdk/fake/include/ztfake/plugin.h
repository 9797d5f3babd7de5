// plugin.h -- drives a plug-in module file as the engine's host does: loads
// the "*.zt" file with dlopen, connects its module object to a fake engine,
// lists and makes its servers, reads their tags, and runs loaders and
// savers through their tables.
//
//   ztfake::Engine engine;
//   ztfake::PluginFile plugin(GLOWFILE_MODULE, engine);
//   ASSERT_TRUE(plugin.loaded()) << plugin.error();
//   ztfake::Hold loader(plugin.spawn("HDR", ztfake::Guid(ZT_GUID_LOADER)));
//   ztfake::LoadRun run = ztfake::RunLoader(loader.get(), path);
//   ... run.image->pixel(0, 0) ...
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <ztfake/engine.h>
#include <ztfake/image.h>

namespace ztfake {

class PluginFile
{
public:
    // Loads the file (RTLD_NOW | RTLD_LOCAL) and runs its entry point.
    PluginFile(const char* path, Engine& engine);
    // Releases the module reference, then closes the file.
    ~PluginFile();
    PluginFile(const PluginFile&) = delete;
    PluginFile& operator=(const PluginFile&) = delete;

    bool loaded() const { return m_driver != nullptr && m_driver->module() != nullptr; }
    // Why the file did not load ("" when it did).
    const std::string& error() const { return m_error; }
    ModuleDriver& module() { return *m_driver; }

    // The servers the module lists, in registration order: name and class.
    std::vector<std::pair<std::string, ZtGUID>> servers() const;
    // A new instance of the server of that name and class (one reference for
    // the caller), null when there is none.
    void* spawn(const char* name, const ZtGUID& klass) const;

private:
    void* m_file = nullptr;
    ModuleDriver* m_driver = nullptr;
    std::string m_error;
};

// The tags of a server instance (name and value), from its tag description.
std::vector<std::pair<std::string, std::string>> Tags(void* instance);

// What running a loader gave.
struct LoadRun
{
    LoadRun() = default;
    ~LoadRun();
    LoadRun(const LoadRun&) = delete;
    LoadRun& operator=(const LoadRun&) = delete;
    LoadRun(LoadRun&& other) noexcept;

    ZTresult recognized = ZTe_FAILED;
    ZTresult loaded = ZTe_FAILED; // ZTe_FAILED when load was not called
    ZTresult cleaned = ZTe_FAILED;
    int targetFormat = 0, targetWidth = 0, targetHeight = 0, targetColours = 0;
    const ZtGUID* klass = nullptr; // what recognize named
    Image* image = nullptr;        // the destination (released with the run)
};

// Runs a loader as the host does: recognize with a request for the path
// (and the monitor object, or null); when it succeeds and asks for a
// destination made by the host, an image of the target description
// (format, width, height, colours) and load into its write interface;
// cleanup after every recognize.
LoadRun RunLoader(void* loader, const char* path, void* monitor = nullptr);

// Runs a loader of the class "sideeffect" as "app.load" does: recognize
// with a request for the path and the monitor object (or null); when it
// succeeds, load with the destination given (none for "app.load"); cleanup
// after every recognize. run.image stays null.
LoadRun RunSideEffectLoader(void* loader, const char* path, void* monitor = nullptr,
                            void* destination = nullptr);

// Runs a saver as the host does: verify (its answer ignored), then save of
// the source object to the path with the monitor object (or null).
ZTresult RunSaver(void* saver, void* source, const char* path, void* monitor = nullptr);

} // namespace ztfake
