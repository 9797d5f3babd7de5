// loader.h -- the loader "Package" of the plug-in package: content packages
// ("*.LPK", zip archives whose root "index.xml" lists what to install) are
// installed into the engine's "asset", "configs" and "scripts" folders.
// Its class is "sideeffect": a load makes no object, only files.
//
// The host calls recognize (the extension "lpk" in any letter case), load
// (the manifest is read from the archive into memory and parsed, then five
// passes install assets, configuration files, scripts, plug-ins and kits),
// then cleanup. The load's result is the last install folder lookup's (a
// package that cannot be read, or has no manifest, still loads: the log
// then says "No package manifest found." in place of the success entry).
// Everything is reported on the log subsystem "io-status".
#pragma once

#include <stdio.h>

#include <ztwrap/impl.h>
#include <ztwrap/log.h>

#define PACKAGE_SERVER_NAME "Package"
#define PACKAGE_TEXT_LOADED "Package installed successfully."
#define PACKAGE_TEXT_NO_MANIFEST "No package manifest found."
#define PACKAGE_TEXT_FAILED "Loader failed with unknown error."

class PackageLogMessage final : public CZtBrightforgeLogMessage
{
public:
    PackageLogMessage()
        : CZtBrightforgeLogMessage("io-status")
    {}
    const char* name() override { return PACKAGE_SERVER_NAME; }
};

// One loader object serves one recognition and its load.
class CPackageLoader final : public CZtImpl_Loader, public CZtImpl_TagDescription
{
public:
    ~CPackageLoader() override;
    ZTresult recognize(ZtLoadRequest* request) override;
    ZTresult load(ZtLoadRequest* request, void* destination) override;
    ZTresult cleanup(ZtLoadRequest* request) override;
    int32_t count() override;
    ZTresult describe(int32_t index, ZtTagEntry* out) override;

private:
    void close();

    PackageLogMessage m_log;
    FILE* m_file = nullptr; // the recognised file, open until cleanup
};
