// apphost.h -- the application host of the console program: the application
// client an application derives from to describe itself, and the host that
// offers it and the program's arguments to the engine as interfaces, starts
// the engine on first use and hands out its global interfaces.
//
//   static CTuloClient client;
//   AppHostCreate(&client, argc, argv);
//   void* run = AppHostGetGlobal(&kRunGuid); // starts the engine; throws CZtFailure
//
// Everything runs on the main thread.
#pragma once

#include <stdint.h>

#include <ztsdk.h>
#include <ztwrap/module.h>

// What an application tells the engine about itself. Operations the
// application does not override answer the engine's defaults.
class CZtApplicationClient
{
public:
    virtual ~CZtApplicationClient() = default;
    virtual const char* AppName() = 0;
    virtual int32_t AppVersion() { return 0; } // 0: the default (5)
    virtual uint32_t BootFlags() { return 0; }
    virtual bool UseGUI() { return false; }
    // Called once, right after the engine started: the only place where
    // AppHostAddServer registers servers.
    virtual void PostStartup() {}
    virtual int32_t Reserved6() { return 0; }
    virtual const char* ConfigVersion() { return nullptr; }
    virtual const char* DefaultSceneFormat() { return nullptr; }
    virtual const int32_t* IconResource() { return nullptr; }
    virtual int32_t Reserved10() { return 0; }
    virtual const char* TitleFormat(int32_t) { return nullptr; }
    virtual bool NextPathAlias(const char**, const char**) { return false; }
    virtual ZTresult Message(void*) { return ZTe_NOTIMPL; }
};

// The console program's client: headless, debug output with the "#"
// prefix, networking allowed, the "bugme" channel on, scenes in "$ZTOB".
class CTuloClient : public CZtApplicationClient
{
public:
    const char* AppName() override { return "tulo_cl"; }
    uint32_t BootFlags() override { return 0x4000000a; }
    const char* DefaultSceneFormat() override { return "$ZTOB"; }
};

// Makes the host for the client (not owned) and the program's arguments
// (argv[1] to argv[argc - 1], not copied).
void AppHostCreate(CZtApplicationClient* client, int argc, char** argv);
// The same without arguments.
void AppHostCreateBare(CZtApplicationClient* client);
// The engine's global interface for the GUID (borrowed), starting the
// engine on the first call; throws CZtFailure{ZTe_STARTUP} when it cannot.
void* AppHostGetGlobal(const ZtGUID* guid);
// An interface name or GUID text to the engine's GUID record, or null.
const ZtGUID* AppHostLookupGUID(const char* text);
// Registers a server of the application with the engine: only while the
// client's PostStartup runs (else ZTe_DISABLED).
ZTresult AppHostAddServer(const char* name, CZtGenericPolymorph* polymorph);
// Frees the cached globals, stops the engine when it was started, and
// deletes the host.
void AppHostDestroy();

// The local client's IZtApplicationClient, made on first use (borrowed):
// what the engine is given. Null without a host.
void* AppHostLocalClient();
