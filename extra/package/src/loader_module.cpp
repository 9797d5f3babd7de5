// loader_module.cpp -- the start of the plug-in package: its one server,
// the loader "Package".
#include <ztwrap/module.h>

#include <package/loader.h>

void ZtModuleInit()
{
    auto* loader = new CZtPolymorph<CPackageLoader>;
    loader->addInterface(ZtLoaderInterface<CPackageLoader>());
    loader->addInterface(ZtTagDescriptionInterface<CPackageLoader>());
    ZtAddServer(PACKAGE_SERVER_NAME, loader);
}
