// net_switch_test.cpp -- the networking and service-discovery switches.
#include "net_test_util.h"

#include <capture.h>

namespace {

TEST(Switches, ServiceDiscoveryIsOffWhileNetworkingIs)
{
    ASSERT_EQ(NetSupportIsEnabled(), 1); // both on at load
    ASSERT_EQ(NetBonjourIsEnabled(), 1);
    NetSupportEnable(0);
    EXPECT_EQ(NetBonjourIsEnabled(), 0);
    NetSupportEnable(1);
    NetBonjourEnable(0);
    EXPECT_EQ(NetBonjourIsEnabled(), 0);
    NetBonjourEnable(1);
    EXPECT_EQ(NetBonjourIsEnabled(), 1);
}

} // namespace
