// gif_module.cpp -- the start of the plug-in loomfile: its one server, the
// loader "GIF".
#include <loomfile/gif.h>

void ZtModuleInit()
{
    auto* loader = new CZtPolymorph<CGIFLoader>;
    loader->addInterface(ZtLoaderInterface<CGIFLoader>());
    loader->addInterface(ZtTagDescriptionInterface<CGIFLoader>());
    ZtAddServer(GIF_SERVER_NAME, loader);
}
