// Font objects: font ids, independent fonts from one id, and the
// installed-font list against the text library's.
#include "font_test_util.h"

#include <string.h>
#include <unistd.h>

#include <sollum/heap.h>

#include <lingra/font.h>
#include <lingra/lang.h>

#include "../src/font_internal.h"

namespace {

using namespace fonttest;

std::string SquareFontBytes()
{
    Type1Recipe recipe;
    recipe.glyphs = {{".notdef", "0 250 hsbw endchar"},
                     {"B", "0 500 hsbw 0 0 rmoveto 100 0 rlineto 0 100 rlineto closepath endchar"}};
    return Plain(Build(recipe));
}

// Ids beginning "@P" or "@T" without a colon after them are file paths.
TEST(FontObject, IdDispatch)
{
    const std::string bytes = SquareFontBytes();
    const std::string path = WriteFile("square.pfa", bytes);
    WriteFile("@P", bytes);
    WriteFile("@Tx", bytes);
    WriteFile("@Px", bytes);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(TempFolder().c_str()), 0);
    struct Case
    {
        std::string id;
        const char* name;      // null: no font
        std::string cacheName; // before the first build
        int winding;
    };
    const Case cases[] = {
        {"@P", "Test Sans", "@P:Test Sans:@P", 0},
        {"@Px", "Test Sans", "@P:Test Sans:@Px", 0},
        {"@Tx", "Test Sans", "@P:Test Sans:@Tx", 0},
        {path, "Test Sans", "@P:Test Sans:" + path, 0},
        {"@P:Given:" + path, "Given", "@P:Given:" + path, 0},
        {"@T:Given:2048 0 0 400 0 0 34 DejaVu Sans", "Given", "@T:Given:2048 0 0 400 0 0 34 DejaVu Sans", 1},
        {"@T", nullptr, "", 0}, // the dialog: none when headless
        {"@Tnothing", nullptr, "", 0},
        {"", nullptr, "", 0},
    };
    for (const Case& c : cases) {
        ZTresult code = 1;
        FontPtr font(Load(c.id, &code));
        EXPECT_EQ(code, 0) << c.id;
        if (!c.name) {
            EXPECT_FALSE(font) << c.id;
            continue;
        }
        ASSERT_TRUE(font) << c.id;
        EXPECT_STREQ(OFontName(font.get()), c.name) << c.id;
        EXPECT_EQ(OFontCacheName(font.get()), c.cacheName) << c.id;
        EXPECT_EQ(OFontWinding(font.get()), c.winding) << c.id;
    }
    EXPECT_EQ(OFontLoad(nullptr), nullptr);
    ASSERT_EQ(chdir(cwd), 0);
}

TEST(FontObject, FontsFromOneIdAreIndependent)
{
    const std::string path = WriteFile("twice.pfa", SquareFontBytes());
    for (const std::string& id :
         {"@P:Twice:" + path, std::string("@T:DejaVu Sans 400:2048 0 0 400 0 0 34 DejaVu Sans")}) {
        FontPtr first(Load(id)), second(Load(id));
        ASSERT_TRUE(first && second);
        EXPECT_NE(first.get(), second.get());
        const Glyph before = BuildGlyph(first.get(), 'B');
        EXPECT_EQ(before.code, 0);
        first.reset();
        const Glyph after = BuildGlyph(second.get(), 'B');
        EXPECT_EQ(after.code, 0) << id;
        EXPECT_EQ(after.segments, before.segments) << id;
    }
}

TEST(FontObject, ListKindsOtherThanOneLeaveTheListAlone)
{
    void* marker[1] = {nullptr};
    for (int kind : {0, 2, -1}) {
        OrdArray list = {marker, 7, 9};
        EXPECT_EQ(OFontGetList(kind, &list), 0);
        EXPECT_EQ(list.items, marker);
        EXPECT_EQ(list.count, 7u);
        EXPECT_EQ(list.capacity, 9u);
    }
}

// The list is the text library's, sorted with LingraCompare, and every id in
// it opens the family it names.
TEST(FontObject, ListOfInstalledFamilies)
{
    LingraSetLanguage("en");
    OrdArray list;
    const int count = OFontGetList(1, &list);
    ASSERT_GT(count, 0);
    ASSERT_EQ(count, LingraFontCount());
    ASSERT_EQ(list.count, static_cast<uint32_t>(count));
    bool dejaVu = false;
    for (int i = 0; i < count; ++i) {
        const auto* entry = static_cast<const OFontListEntry*>(list.items[i]);
        EXPECT_STREQ(entry->name, LingraFontName(i));
        EXPECT_STREQ(entry->cacheName, LingraFontCacheName(i));
        if (i > 0) {
            EXPECT_LE(LingraCompare(static_cast<const OFontListEntry*>(list.items[i - 1])->name, entry->name),
                      0);
        }
        dejaVu = dejaVu || strcmp(entry->name, "DejaVu Sans") == 0;
        EXPECT_NE(strcmp(entry->name, "Nimbus Sans"), 0) << "a Type 1 family is listed";

        FontPtr font(Load(entry->cacheName));
        ASSERT_TRUE(font) << entry->cacheName;
        int width = 0;
        EXPECT_EQ(CkptBoundary([&] { width = OFontCharWidth(font.get(), 'A'); }), 0) << entry->cacheName;
        EXPECT_STREQ(FontSystemFamily(font.get()), entry->name);
        EXPECT_STREQ(OFontCacheName(font.get()), entry->cacheName);
    }
    EXPECT_TRUE(dejaVu);
    OFontFreeList(&list);
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(list.items, nullptr);
}

int g_allocations = 0;
int g_failAt = 0;

int FailNth(size_t)
{
    return ++g_allocations == g_failAt;
}

// Every allocation of opening and building fails in turn: each failure ends
// in ZTe_OUTOFMEMORY with nothing leaked or freed twice, and the font, when
// it was made, still works afterwards.
TEST(FontObject, AllocationFailures)
{
    const std::string path = WriteFile("alloc.pfa", SquareFontBytes());
    for (const std::string& id :
         {path, "@P:Alloc:" + path, std::string("@T:X:2048 0 0 400 0 0 34 DejaVu Sans")}) {
        bool finished = false;
        for (g_failAt = 1; !finished && g_failAt < 200; ++g_failAt) {
            g_allocations = 0;
            StdSetAllocFailHook(FailNth);
            ZTresult code = 0;
            FontPtr font(Load(id, &code));
            Glyph g;
            if (font)
                g = BuildGlyph(font.get(), 'B');
            StdSetAllocFailHook(nullptr);
            if (!font || g.code) {
                EXPECT_EQ(font ? g.code : code, ZTe_OUTOFMEMORY) << id << " " << g_failAt;
                if (font) {
                    EXPECT_EQ(BuildGlyph(font.get(), 'B').code, 0) << id << " " << g_failAt;
                }
            } else {
                finished = true;
            }
        }
        EXPECT_TRUE(finished) << id;
    }
}

} // namespace
