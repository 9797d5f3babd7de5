// lightmap_module.cpp -- the start of the plug-in lumenfile: the loaders
// "ies" and "EULumDat", in that order.
#include <lumenfile/lightmap.h>

void ZtModuleInit()
{
    auto* ies = new CZtPolymorph<CIESLoader>;
    ies->addInterface(ZtLoaderInterface<CIESLoader>());
    ies->addInterface(ZtTagDescriptionInterface<CIESLoader>());
    ZtAddServer(IES_SERVER_NAME, ies);

    auto* ldt = new CZtPolymorph<EULUMDATLoader>;
    ldt->addInterface(ZtLoaderInterface<EULUMDATLoader>());
    ldt->addInterface(ZtTagDescriptionInterface<EULUMDATLoader>());
    ZtAddServer(EULUMDAT_SERVER_NAME, ldt);
}
