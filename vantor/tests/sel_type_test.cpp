// The registry of selection types: registration, lookups, user names,
// count phrases, packet texts, and type servers that answer nonsense.
#include <gtest/gtest.h>

#include <inttypes.h>
#include <stdio.h>

#include <string>

#include <vantor/sel.h>
#include <vantor/selpacket.h>

#include "capture.h"
#include "sel_test_util.h"

namespace {

using Registry = SelFixture;

TEST_F(Registry, RegistrationAndLookups)
{
    // A second registration of a name keeps the first.
    EXPECT_EQ(SelRegisterType(0x41424344, "vertex", 0, nullptr, 0), 0);
    EXPECT_EQ(SelTypeLookupTypeByName("vertex"), kVerx);
    EXPECT_EQ(SelTypePacketSize(kVerx), sizeof(Vert));
    EXPECT_EQ(SelTypeLookupName(0x41424344), nullptr);
    // Names compare with their case.
    ASSERT_EQ(SelRegisterType(0x4954454E, "item2", 0, nullptr, 0), 1);
    EXPECT_EQ(SelTypeLookupTypeByName("Item"), 0u);
    EXPECT_EQ(SelTypeLookupTypeByName("item"), kItem);
    EXPECT_STREQ(SelTypeLookupName(kPoly), "polygon");

    EXPECT_EQ(SelTypeCount(), 6);
    EXPECT_EQ(SelTypeByIndex(0), kVerx);
    EXPECT_EQ(SelTypeByIndex(5), 0x4954454Eu);
    EXPECT_EQ(SelTypeByIndex(SelTypeCount()), 0u);
    EXPECT_EQ(SelTypeByIndex(-1), 0u);
    EXPECT_EQ(SelTypeIsUndoable(kVerx), 1);
    EXPECT_EQ(SelTypeIsUndoable(kView), 0);

    // Registered types have their priority nodes before anything is
    // selected: stack 1's types first, then stack 0's.
    std::vector<uint32_t> prior;
    for (int i = 0; uint32_t code = SelGetPriorType(i); ++i)
        prior.push_back(code);
    EXPECT_EQ(prior, (std::vector<uint32_t>{kVerx, kEdge, kPoly, kItem, kView, 0x4954454E}));
}

TEST_F(Registry, Phrases)
{
    const struct
    {
        uint32_t code;
        int32_t count;
        const char* text;
    } cases[] = {
        {kVerx, 0, "no vertices"}, {kVerx, -5, "no vertices"}, {kVerx, 1, "one vertex"},
        {kVerx, 3, "3 vertices"},  {kVerx, -1, "no vertices"}, {kEdge, 3, "3 edge"},
        {kEdge, 0, "0 edge"},      {kEdge, 1, "1 edge"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(SelTypeEncodeCount(c.code, c.count), c.text) << c.count;
    // -1 reads the selected count.
    Vert a{1, 1, 0}, b{1, 2, 0};
    SelSelectElement(kVerx, &a);
    SelSelectElement(kVerx, &b);
    EXPECT_STREQ(SelTypeEncodeCount(kVerx, -1), "2 vertices");
    EXPECT_EQ(SelTypeEncodeCount(0x41424344, 2), nullptr);

    EXPECT_STREQ(SelTypeUserName(kVerx), "Vertex");
    EXPECT_STREQ(SelTypeUserName(kEdge), "edge");

    // Any name length works for the keys.
    const std::string longName(300, 'n');
    ASSERT_EQ(SelRegisterType(0x4C4F4E47, longName.c_str(), 0, nullptr, 0), 1);
    EXPECT_EQ(SelTypeEncodeCount(0x4C4F4E47, 7), "7 " + longName);
    EXPECT_EQ(SelTypeUserName(0x4C4F4E47), longName);
}

const char* PacketText(uint32_t, void* packet, char* buffer, int size)
{
    snprintf(buffer, static_cast<size_t>(size), "vertex %d", static_cast<Vert*>(packet)->index);
    return buffer;
}

TEST_F(Registry, PacketTexts)
{
    int thing = 0;
    char expected[64];
    snprintf(expected, sizeof expected, "0x%" PRIxPTR, reinterpret_cast<uintptr_t>(&thing));
    EXPECT_STREQ(SelTypeEncodePacket(kItem, &thing), expected);
    EXPECT_STREQ(SelTypeEncodePacket(kItem, nullptr), "0x0");
    SelRegisterPacketToString(kVerx, PacketText);
    Vert v{0, 42, 0};
    EXPECT_STREQ(SelTypeEncodePacket(kVerx, &v), "vertex 42");
}

TEST_F(Registry, HugePacketSizeIsRefused)
{
    // The server answers a packet size that no copy could take: the type
    // stays registered but unusable.
    DebugCapture capture;
    DBenable(1);
    EXPECT_EQ(SelRegisterType(0x48554745, "huge", 70000, nullptr, 1), 1);
    DBenable(0);
    EXPECT_NE(capture.str().find("packet size out of range"), std::string::npos) << capture.str();
    EXPECT_EQ(SelTypeFind(0x48554745), nullptr);
    EXPECT_EQ(SelTypeLookupTypeByName("huge"), 0x48554745u);
    EXPECT_EQ(SelNumElements(0x48554745), 0);
    Vert v{};
    SelSelectElement(0x48554745, &v);
    EXPECT_EQ(SelTestBatch(), 0);
    EXPECT_TRUE(events.empty());
    // The largest accepted size works.
    ASSERT_EQ(SelRegisterType(0x4D415853, "max", 65536, nullptr, 1), 1);
    EXPECT_NE(SelTypeFind(0x4D415853), nullptr);
}

} // namespace
