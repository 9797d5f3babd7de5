// net_switch.cpp -- the switches that allow networking and DNS service
// discovery, the networking start and stop run by the window-system layer,
// and the computer's name.
#include <unistd.h>

#include <string.h>

#include <sollum/debug.h>

#include "net_internal.h"

namespace {

int32_t s_networking = 1;
int32_t s_bonjour = 1;
char s_computerName[256];

} // namespace

void NetSupportEnable(int32_t flag)
{
    s_networking = flag;
}

int32_t NetSupportIsEnabled(void)
{
    return s_networking;
}

void NetBonjourEnable(int32_t flag)
{
    s_bonjour = flag;
    DBSprintf("gnb", "NetBonjourEnable() called with %d; Bonjour is now %s\n", flag,
              flag ? "enabled" : "disabled");
}

int32_t NetBonjourIsEnabled(void)
{
    if (!s_networking) {
        DBSprintf("gnb", "NetBonjourIsEnabled(): Since networking is disabled, Bonjour is also disabled\n");
        return 0;
    }
    DBSprintf("gnb", "NetBonjourIsEnabled(): Bonjour is %s\n", s_bonjour ? "enabled" : "disabled");
    return s_bonjour;
}

void NetStartup(void)
{
    NetResolveStart();
}

void NetShutdown(void)
{
    NetResolveStop();
    NetSocketCloseAll();
    NetAddressesForget();
}

const char* NetServiceGetComputerName(void)
{
    if (gethostname(s_computerName, sizeof s_computerName - 1) != 0)
        s_computerName[0] = 0;
    s_computerName[sizeof s_computerName - 1] = 0;
    return s_computerName;
}
