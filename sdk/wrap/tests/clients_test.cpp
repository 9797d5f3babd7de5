// Client wrappers of the image, value, channel, snapshot, drawing, preset
// and log interfaces: binding keeps the reference counts balanced, and the
// convenience methods.
#include "wrap_test_util.h"

#include <ztfake/image.h>
#include <ztwrap/clients.h>
#include <ztwrap/log.h>

namespace {

// bind, bind again, adopt, bindFrom, getRef, unbind and the destructor on a
// counting object offering W's interface; an object without it is refused.
template <class W>
void CheckBalanced()
{
    W probe;
    const ZtGUID guid = probe.guid();
    auto* o = new ztfake::Object("counting");
    o->add(guid, &ztfake::UnknownTable());
    void* got = nullptr;
    {
        W a;
        EXPECT_EQ(a.getRef(&got), ZTe_NOTFOUND);
        EXPECT_TRUE(a.bind(o->first()));
        EXPECT_TRUE(a.bind(o->first()));
        EXPECT_EQ(o->refs(), 2);
        EXPECT_TRUE(a.adopt(o->ref(guid)));
        EXPECT_EQ(o->refs(), 2);
        {
            W b;
            EXPECT_TRUE(b.bindFrom(a));
            EXPECT_EQ(o->refs(), 3);
        }
        EXPECT_EQ(a.getRef(&got), ZTe_OK);
        EXPECT_EQ(o->refs(), 3);
        ztfake::ReleaseIfc(got);
        a.unbind();
        EXPECT_EQ(o->refs(), 1);
        EXPECT_TRUE(a.bind(o->first()));
    }
    EXPECT_EQ(o->refs(), 1) << "the destructor released";

    auto* other = new ztfake::Object("other");
    other->add(ztfake::Guid("11111111-2222-3333-4444-555555555555"), &ztfake::UnknownTable());
    {
        W a;
        EXPECT_TRUE(a.bind(o->first()));
        EXPECT_FALSE(a.adopt(other->ref(ztfake::Guid("11111111-2222-3333-4444-555555555555"))));
        EXPECT_FALSE(a.isBound());
        EXPECT_EQ(o->refs(), 1);
    }
    EXPECT_EQ(other->refs(), 1);
    other->release();
    o->release();
}

TEST(ClientWrappers, BindingLeavesTheCountsBalanced)
{
    CheckBalanced<CZtUser_Image>();
    CheckBalanced<CZtUser_ImageWrite>();
    CheckBalanced<CZtUser_IndexImageWrite>();
    CheckBalanced<CZtUser_Attributes>();
    CheckBalanced<CZtUser_Value>();
    CheckBalanced<CZtUser_AddChannel>();
    CheckBalanced<CZtUser_Evaluation>();
    CheckBalanced<CZtUser_Tableau>();
    CheckBalanced<CZtUser_TableauShader>();
    CheckBalanced<CZtUser_TableauVertex>();
    CheckBalanced<CZtUser_TriangleSoup>();
    CheckBalanced<CZtLoc_StrokeDraw>();
    CheckBalanced<CZtUser_PresetBrowserServer>();
    CheckBalanced<CZtUser_ShaderPreDest>();
    CheckBalanced<CZtLoc_Log>();
    CheckBalanced<CZtLoc_LogEntry>();
}

TEST(ClientWrappers, ImageAndAttributeConveniences)
{
    auto* image = new ztfake::Image(ZT_PIXFMT_FRGB, 3, 2);
    CZtUser_Image read;
    CZtUser_ImageWrite write;
    CZtUser_Attributes attributes;
    int w = -1, h = -1;
    read.Size(&w, &h);
    EXPECT_EQ(w, 0) << "unbound: no size";
    ASSERT_TRUE(read.bind(image->first()));
    ASSERT_TRUE(write.bind(image->first()));
    ASSERT_TRUE(attributes.bind(image->first()));
    read.Size(&w, &h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(write.AddAttribute("gamma", "float"), 0);
    EXPECT_EQ(write.AddAttribute("gamma", "float"), 0) << "a present name gives its index";
    EXPECT_EQ(write.AddAttribute("x", "no such type"), -1);
    EXPECT_EQ(attributes.Lookup("gamma"), 0);
    EXPECT_EQ(attributes.Lookup("none"), -1);
    EXPECT_EQ(attributes.SetFlt(0, 2.2), ZTe_OK);
    EXPECT_EQ(attributes.FloatAt(0, -1.0), 2.2);
    EXPECT_EQ(attributes.FloatAt(7, -1.0), -1.0) << "past the end: the fallback";
    read.unbind();
    write.unbind();
    attributes.unbind();
    EXPECT_EQ(image->refs(), 1);
    image->release();
}

} // namespace
