// gif_fuzz.cpp -- libFuzzer target for the loader "GIF" of loomfile.zt: each
// input is a file recognised and, when recognised with an image of at most
// four million pixels, loaded into an index image of the fake engine, then
// cleaned up. Every input must end without a sanitizer report, with at most
// width x height index writes. Build and run as lzw_fuzz.cpp describes.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include <ztfake/plugin.h>
#include <ztfake/services.h>

namespace {

struct Harness
{
    Harness() { engine.service<ztfake::LogService>().addSubsystem("io-status"); }
    ztfake::Engine engine;
    ztfake::PluginFile plugin{LOOMFILE_MODULE, engine};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Harness* h = new Harness;
    static const ZtGUID kLoader = ztfake::Guid(ZT_GUID_LOADER);
    static const ZtGUID kIndexWrite = ztfake::Guid(ZT_GUID_INDEXIMAGEWRITE);
    if (!h->plugin.loaded())
        abort();
    const int fd = memfd_create("gif", 0);
    if (fd < 0)
        return 0;
    if (write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    ztfake::Hold instance(h->plugin.spawn("GIF", kLoader));
    void* out = nullptr;
    static_cast<IZtUnknown*>(instance.get())->table->Query(instance.get(), &kLoader, &out);
    auto* loader = static_cast<IZtLoader*>(out);
    ZtLoadRequest request{};
    request.path = path.c_str();
    if (ZT_SUCCEEDED(loader->table->Recognize(loader, &request)) && request.targetInfo) {
        const auto* info = static_cast<const int32_t*>(request.targetInfo);
        const int64_t pixels = int64_t{info[1]} * info[2];
        if (info[3] == 256 && pixels <= (int64_t{1} << 22)) {
            auto* image = new ztfake::Image(info[0], info[1], info[2], info[3]);
            loader->table->LoadInto(loader, &request, image->entry(kIndexWrite));
            if (image->calls(kIndexWrite, 6) > pixels)
                abort();
            image->release();
        }
    }
    loader->table->Cleanup(loader, &request);
    ztfake::ReleaseIfc(loader);
    close(fd);
    return 0;
}
