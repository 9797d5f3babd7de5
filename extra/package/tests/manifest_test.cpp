// The manifest model: which root and items count, the order of the walks,
// the texts handed to visitors, writing a new manifest, and the nesting
// bound that keeps deep manifests away from the parser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <ztfake/folder.h>

#include <package/manifest.h>

namespace {

using Seen = std::vector<std::string>;

// Records "tag name target" per item and "source|platform" per source;
// answers false at the item or source whose text is "stop".
class Recorder : public ElementVisitor, public SourceVisitor
{
public:
    bool Visit(Element& element) override
    {
        auto& item = dynamic_cast<InstallableElement&>(element);
        seen.push_back(item.Tag() + " " + item.Name() + " " + item.Target());
        item.VisitSources(*this);
        return item.Name() != "stop";
    }
    bool Visit(const std::string& source, const std::string& platform) override
    {
        seen.push_back(source + "|" + platform);
        return source != "stop";
    }
    Seen seen;
};

// The items and sources each pass visits, in pass order.
Seen Walk(const std::string& text, bool* parsed = nullptr)
{
    PackageElement root(0);
    File file(0);
    const bool ok = file.Parse(text, root);
    if (parsed)
        *parsed = ok;
    Recorder r;
    if (ok) {
        root.VisitAssets(r);
        root.VisitConfigs(r);
        root.VisitScripts(r);
        root.VisitPlugins(r);
        root.VisitKits(r);
    }
    return r.seen;
}

std::string Nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<package>";
    for (int i = 0; i < depth; ++i)
        text += "</package>";
    return text;
}

TEST(Manifest, TheRootIsTheFirstTopLevelPackageElement)
{
    const char* item = "<asset name=\"a\"><source>s</source><target>t</target></asset>";
    struct Case
    {
        std::string text;
        bool loads;
        Seen seen;
    } cases[] = {
        {std::string("<package>") + item + "</package>", true, {"asset a t", "s|"}},
        {std::string("<?xml version=\"1.0\"?><!-- made by hand --><package>") + item + "</package>",
         true,
         {"asset a t", "s|"}},
        {std::string("<Package>") + item + "</Package>", false, {}},
        {std::string("<other/><package>") + item + "</package>", true, {"asset a t", "s|"}},
        {std::string("<package version=\"9\" xmlns=\"urn:x\">") + item + "</package>",
         true,
         {"asset a t", "s|"}},
        {std::string("<package>") + item + "</package><package><asset name=\"b\"/></package>",
         true,
         {"asset a t", "s|"}},
        // An error after the root began: the items the parser built count.
        {std::string("<package>") + item + "<config name=\"c\"><source>x</sour",
         true,
         {"asset a t", "s|", "config c ", "x|"}},
        {"<package/>", true, {}},
        {"", false, {}},
        {"not xml at all", false, {}},
    };
    for (const Case& c : cases) {
        bool parsed = false;
        EXPECT_EQ(Walk(c.text, &parsed), c.seen) << c.text;
        EXPECT_EQ(parsed, c.loads) << c.text;
    }
}

TEST(Manifest, PassesTakeTheirOwnKindInDocumentOrderAndNeverOtherTags)
{
    const Seen seen =
        Walk("<package>"
             "<plugin name=\"p\"><target>P</target><source>p1</source></plugin>"
             "<asset name=\"a1\"><target>A</target><source>x</source><source platform=\"Win64\">y"
             "</source><source/></asset>"
             "<readme name=\"r\"><target>R</target><source>r</source></readme>"
             "<config name=\"c\"><target>C</target><target>second</target><source>c</source></config>"
             "<asset name=\"a2\"><target><!-- no text -->T</target><source>z</source></asset>"
             "<kit name=\"k\"><target>K</target><source>kit/</source></kit>"
             "<script name=\"s\"><target>S</target><source>s</source></script>"
             "</package>");
    EXPECT_EQ(seen,
              (Seen{"asset a1 A", "x|", "y|Win64", "|", "asset a2 ", "z|", "config c C", "c|", "script s S",
                    "s|", "plugin p P", "p1|", "kit k K", "kit/|"}));
}

TEST(Manifest, AVisitorsFalseEndsItsWalk)
{
    const Seen seen =
        Walk("<package>"
             "<asset name=\"a\"><target>1</target><source>stop</source><source>never</source></asset>"
             "<asset name=\"stop\"><target>2</target><source>b</source></asset>"
             "<asset name=\"c\"><target>3</target><source>never</source></asset>"
             "<config name=\"d\"><target>4</target><source>d</source></config>"
             "</package>");
    EXPECT_EQ(seen, (Seen{"asset a 1", "stop|", "asset stop 2", "b|", "config d 4", "d|"}));
}

TEST(Manifest, ElementsAnswerFromTheirNodeAndNothingUnbound)
{
    PackageElement root(0);
    File file(0);
    ASSERT_TRUE(file.Parse("<package><asset name=\"n\" x=\"\"><source>s</source><target>t</target></asset>"
                           "<config/></package>",
                           root));
    EXPECT_EQ(root.Tag(), "package");
    EXPECT_EQ(root.ChildCount(), 2);
    InstallableElement item(root);
    EXPECT_EQ(item.Impl().depth, 1);
    EXPECT_FALSE(item.HasSource()) << "unbound";
    EXPECT_EQ(item.Target(), "");
    ASSERT_TRUE(root.FirstChild("asset", item));
    EXPECT_TRUE(item.HasSource());
    EXPECT_TRUE(item.HasAttribute("x"));
    EXPECT_EQ(item.Attribute("x"), "");
    EXPECT_FALSE(item.HasAttribute("y"));
    EXPECT_FALSE(root.NextSibling("asset", item)) << "no second asset";
    EXPECT_EQ(item.Name(), "n") << "left as it was";
    item.Clear();
    EXPECT_EQ(item.ChildCount(), 0);
    EXPECT_FALSE(item.HasTarget());
    for (char c : std::string(" \t\n"))
        EXPECT_TRUE(IsBlank(c));
    for (char c : std::string("\rx\v"))
        EXPECT_FALSE(IsBlank(c));
}

TEST(Manifest, ANewManifestIsSavedAndReadBack)
{
    ztfake::TempFolder dir;
    const std::string path = dir.path("index.xml");
    {
        PackageElement root(1);
        File file(1);
        ASSERT_TRUE(file.Create(path, root));
        EXPECT_EQ(root.Tag(), "package");
        EXPECT_EQ(root.Attribute("version"), "5");
        ASSERT_TRUE(file.Save(path));
    }
    EXPECT_EQ(dir.read("index.xml"),
              "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<package version=\"5\" />\n");
    PackageElement root(0);
    File file(0);
    EXPECT_TRUE(file.Load(path, root));
    EXPECT_EQ(root.Attribute("version"), "5");

    PackageElement other(0);
    EXPECT_FALSE(File(0).Create(path, other));
    EXPECT_TRUE(File(2).Create(path, other));
    EXPECT_FALSE(File(2).Save(path)) << "no document";
    EXPECT_FALSE(File(1).Load(path, other)) << "a written file reads nothing";
    EXPECT_FALSE(File(0).Load(dir.path("missing.xml"), other));
    EXPECT_EQ(dir.count(), 1);
}

TEST(Manifest, DeepNestingIsRefusedBeforeTheParserSeesIt)
{
    bool parsed = false;
    Walk(Nested(kManifestMaxNesting), &parsed);
    EXPECT_TRUE(parsed);
    Walk(Nested(kManifestMaxNesting + 1), &parsed);
    EXPECT_FALSE(parsed);
    Walk(Nested(100000), &parsed); // would overflow the parser's stack
    EXPECT_FALSE(parsed);
    Walk(std::string(kManifestMaxBytes, ' ') + "<package/>", &parsed);
    EXPECT_FALSE(parsed) << "larger than a manifest may be";
}

TEST(Manifest, TheNestingBoundFollowsThePartsThatHoldNoElements)
{
    struct Case
    {
        std::string text;
        int bound;
    } cases[] = {
        {"<a><b/><b></b><c x='>' y=\"/>\"><d/></c></a>", 3},
        {"<a><!-- <b><c><d> --><![CDATA[<b><c>]]><?pi <b> ?><!DOCTYPE <b>><e/></a>", 2},
        {"<a><!-->--><b/></a>", 2},
        {"<a></a><a><a></a></a>", 2},
        {"<?xml version=\"</a></a>\"?><a><a/></a>", 2},
        // A character's lead byte takes the bytes after it, "<" included.
        {"<a>\xe0</<b><c/></b></a>", 3},
        {std::string("<a><b>\0<c><d/></c></b></a>", 25), 2},
        {"</a></a><a><b><c/></b></a>", 3},
        {"text <a><b/></a>", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ManifestNesting(c.text.data(), c.text.size()), c.bound) << c.text;
}

} // namespace
