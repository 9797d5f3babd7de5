// hdr_module.cpp -- the start of the plug-in glowfile: its two servers
// "HDR", the saver first, and the log message both report through.
#include <ztwrap/module.h>

#include <glowfile/hdr.h>

void HDRLogMessage::gamma(float value)
{
    char number[32];
    rgbe::FormatNumber(value, number);
    char text[48];
    snprintf(text, sizeof text, "Gamma=%s\n", number);
    info(text);
}

void ZtModuleInit()
{
    auto* saver = new CZtPolymorph<CHDRSaver>;
    saver->addInterface(ZtSaverInterface<CHDRSaver>());
    saver->addInterface(ZtTagDescriptionInterface<CHDRSaver>());
    ZtAddServer(HDR_SERVER_NAME, saver);

    auto* loader = new CZtPolymorph<CHDRLoader>;
    loader->addInterface(ZtLoaderInterface<CHDRLoader>());
    loader->addInterface(ZtTagDescriptionInterface<CHDRLoader>());
    ZtAddServer(HDR_SERVER_NAME, loader);
}
