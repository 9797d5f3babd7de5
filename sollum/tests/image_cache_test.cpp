// Image caches: full-name keys, metrics copies, age and pattern purges,
// invalidation of stack entries, edit-cache owners and saves, and one
// "images" event per image freed.
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <sollum/cache.h>
#include <sollum/heap.h>
#include <sollum/imagecache.h>
#include <sollum/imagefile.h>
#include <sollum/port.h>
#include <sollum/zeze.h>

#include "image_test_util.h"

namespace {

class ImageCaches : public ImageSuite
{
protected:
    void TearDown() override
    {
        ILoadCachePurgeImmediate(nullptr);
        CachePurge(ImageCacheGet(IMAGE_CACHE_STACK), nullptr, nullptr, 1);
        CachePurge(ImageCacheGet(IMAGE_CACHE_EDIT), nullptr, nullptr, 1);
        PortProcessQueued();
        ZEZE_MSCountOffset(0);
    }
};

ImageMetrics Metrics(int w, const char* file, const char* format)
{
    ImageMetrics m{};
    m.width = w;
    m.height = 1;
    m.format = 3;
    m.ratio = 1.0;
    snprintf(m.fileName, sizeof m.fileName, "%s", file);
    snprintf(m.formatName, sizeof m.formatName, "%s", format);
    return m;
}

TEST_F(ImageCaches, KeysAreFullNamesAndMetricsAreCopied)
{
    Ref upper(ImageCreate(3, 1, 1));
    Ref lower(ImageCreate(3, 2, 1));
    ASSERT_EQ(ILoadCacheSetImage("/pics/A.tga", upper, nullptr), 1);
    ASSERT_EQ(ILoadCacheSetImage("/pics/a.tga", lower, nullptr), 1);
    EXPECT_EQ(ILoadCacheBaseImage("/pics/A.tga", nullptr), upper.get());
    EXPECT_EQ(ILoadCacheBaseImage("/pics/a.tga", nullptr), lower.get());

    const std::string prefix = "/" + std::string(600, 'p');
    Ref one(ImageCreate(3, 3, 1));
    Ref two(ImageCreate(3, 4, 1));
    const ImageMetrics m1 = Metrics(3, (prefix + "/one.tga").c_str(), "$Targa");
    ASSERT_EQ(ILoadCacheSetImage((prefix + "/one.tga").c_str(), one, &m1), 1);
    ASSERT_EQ(ILoadCacheSetImage((prefix + "/two.tga").c_str(), two, nullptr), 1);
    EXPECT_EQ(ILoadCacheBaseImage((prefix + "/one.tga").c_str(), nullptr), one.get());
    EXPECT_EQ(ILoadCacheBaseImage((prefix + "/two.tga").c_str(), nullptr), two.get());

    ImageMetrics copy{};
    ASSERT_EQ(ILoadCacheMetrics((prefix + "/one.tga").c_str(), &copy), 1);
    ILoadCachePurgeImmediate((prefix + "/one.tga").c_str());
    EXPECT_EQ(copy.width, 3) << "a copy outlives the entry";
    EXPECT_EQ(std::string(copy.fileName), prefix + "/one.tga");
    EXPECT_EQ(ILoadCacheMetrics((prefix + "/one.tga").c_str(), &copy), 0);
    EXPECT_EQ(ILoadCacheBaseImage("/pics/none.tga", nullptr), nullptr);

    // Storing again replaces the first image.
    ASSERT_EQ(ILoadCacheSetImage("/pics/a.tga", upper, nullptr), 1);
    EXPECT_EQ(ILoadCacheBaseImage("/pics/a.tga", nullptr), upper.get());
}

TEST_F(ImageCaches, AgeAndPatternPurges)
{
    Ref image(ImageCreate(3, 1, 1));
    ILoadCacheSetImage("/old.tga", image, nullptr);
    ILoadCacheSetImage("/recent.tga", image, nullptr);
    ZEZE_MSCountOffset(2000);
    ILoadCacheBaseImage("/recent.tga", nullptr); // used now
    ZEZE_MSCountOffset(6000);
    ILoadCachePurge();
    EXPECT_EQ(ILoadCacheBaseImage("/old.tga", nullptr), nullptr) << "unused for 6 s";
    EXPECT_EQ(ILoadCacheBaseImage("/recent.tga", nullptr), image.get()) << "used 4 s ago";

    ILoadCacheSetImage("/seq_0001.tga", image, nullptr);
    ILoadCacheSetImage("/seq_0002.tga", image, nullptr);
    ILoadCacheSetImage("/other.tga", image, nullptr);
    ILoadCachePurgeImmediatePattern("seq_");
    EXPECT_EQ(ILoadCacheBaseImage("/seq_0001.tga", nullptr), nullptr);
    EXPECT_EQ(ILoadCacheBaseImage("/seq_0002.tga", nullptr), nullptr);
    EXPECT_EQ(ILoadCacheBaseImage("/other.tga", nullptr), image.get());
    ILoadCachePurgeImmediatePattern(nullptr);
    EXPECT_EQ(ILoadCacheBaseImage("/other.tga", nullptr), nullptr);
}

// A stack-cache entry holding images, in a slot named name (null: unnamed);
// null when it could not be made (the caller stops).
CacheSlot* StackEntry(const char* name, std::vector<void*> images)
{
    CacheSlot* slot = CacheSlotAllocate(ImageCacheGet(IMAGE_CACHE_STACK));
    if (!slot)
        return nullptr;
    if (name)
        CacheSlotSetName(slot, name);
    ImageCacheEntry* entry = ImageCacheEntryCreate();
    if (!entry) {
        CacheSlotRelease(slot);
        return nullptr;
    }
    entry->slot = slot;
    entry->metricsValid = 1;
    CacheSlotSetData(slot, entry, 0, 100, ImageCacheEntryFree);
    for (void* image : images) {
        if (!image || !OrdAppend(&entry->images, image)) {
            CacheSlotRelease(slot);
            return nullptr;
        }
        XObjectAddRef(image);
    }
    return slot;
}

TEST_F(ImageCaches, InvalidationSelectsByNameAndTakesUnnamedEntries)
{
    Ref image(ImageCreate(3, 1, 1));
    CacheSlot* a = StackEntry("/pics/a.png", {image});
    ASSERT_NE(a, nullptr);
    CacheSlot* b = StackEntry("/pics/b.png", {image});
    ASSERT_NE(b, nullptr);
    CacheSlot* filtered = StackEntry(nullptr, {image});
    ASSERT_NE(filtered, nullptr);
    auto entry = [](CacheSlot* s) { return static_cast<ImageCacheEntry*>(CacheSlotData(s)); };

    ImageCacheMetricsInvalidate("/pics/a.png");
    EXPECT_EQ(entry(a)->metricsValid, 0);
    EXPECT_EQ(entry(b)->metricsValid, 1);
    EXPECT_EQ(entry(filtered)->metricsValid, 0);
    EXPECT_EQ(entry(a)->stale, 0);

    ImageCacheInvalidate("/pics/a.png");
    EXPECT_EQ(ImageCacheBaseImage("/pics/a.png", nullptr), nullptr);
    EXPECT_EQ(ImageCacheBaseImage("/pics/b.png", nullptr), image.get());
    EXPECT_EQ(entry(filtered)->stale, 1);
    ImageCacheInvalidate("/PICS/B.PNG");
    EXPECT_EQ(ImageCacheBaseImage("/pics/b.png", nullptr), image.get())
        << "names differ in case on this system";
    ImageCacheInvalidatePattern("b.p");
    EXPECT_EQ(ImageCacheBaseImage("/pics/b.png", nullptr), nullptr);

    ImageCachePurgeByName("/pics/a.png");
    EXPECT_EQ(CacheSlotData(a), nullptr);
    ImageCacheInvalidate(nullptr); // does nothing
}

// The record of an "images" event: the image and a rectangle.
struct ImagePortEventView
{
    void* image;
    int x0, y0, x1, y1;
};

int s_dropped;
void* s_droppedImage;

void OnImages(void*, void*, uint32_t code, void* data)
{
    if (code == 3) {
        ++s_dropped;
        s_droppedImage = static_cast<ImagePortEventView*>(data)->image;
    }
}

TEST_F(ImageCaches, EveryFreedImageIsAnnounced)
{
    Ref first(ImageCreate(3, 1, 1));
    Ref second(ImageCreate(3, 1, 1));
    CacheSlot* slot = StackEntry("/two.png", {first, second});
    ASSERT_NE(slot, nullptr);
    int key = 0;
    ASSERT_TRUE(GlobalPortAttach("images", &key, OnImages));
    s_dropped = 0;
    CacheSlotPurge(slot);
    PortProcessQueued();
    EXPECT_EQ(s_dropped, 2);
    GlobalPortDetach("images", &key);
}

// The allocation numbered s_failAt fails (counted from 1 since s_allocs
// was reset).
int s_allocs, s_failAt;
int FailNth(size_t)
{
    return ++s_allocs == s_failAt ? 1 : 0;
}

int References(void* object)
{
    XObjectAddRef(object);
    return XObjectRelease(object);
}

// Each allocation of a store, then of a purge, fails in turn: a store that
// failed leaves the image as it was (no reference of the cache), and a purge
// whose event cannot be queued still gives every reference back.
// An entry that cannot be made outside any frame is null (it was written
// through).
TEST_F(ImageCaches, AnEntryThatCannotBeMadeIsNull)
{
    s_failAt = 1;
    s_allocs = 0;
    StdAllocFailHook old = StdSetAllocFailHook(FailNth);
    ImageCacheEntry* entry = ImageCacheEntryCreate();
    StdSetAllocFailHook(old);
    EXPECT_EQ(entry, nullptr);
    ImageCacheEntryFree(entry);
}

TEST_F(ImageCaches, FailedStoresAndPurgesGiveTheirReferencesBack)
{
    int key = 0;
    ASSERT_TRUE(GlobalPortAttach("images", &key, OnImages));
    Ref image(ImageCreate(3, 1, 1));
    ASSERT_NE(image.get(), nullptr);
    ASSERT_EQ(References(image), 1);
    for (s_failAt = 1; s_failAt < 100; ++s_failAt) {
        s_allocs = 0;
        StdAllocFailHook old = StdSetAllocFailHook(FailNth);
        const int stored = ILoadCacheSetImage("/fail.tga", image, nullptr);
        StdSetAllocFailHook(old);
        if (stored) {
            EXPECT_EQ(References(image), 2) << "store, allocation " << s_failAt;
            break;
        }
        EXPECT_EQ(ILoadCacheBaseImage("/fail.tga", nullptr), nullptr) << s_failAt;
        EXPECT_EQ(References(image), 1) << "store, allocation " << s_failAt;
    }
    for (s_failAt = 1; s_failAt < 100; ++s_failAt) {
        ASSERT_EQ(ILoadCacheSetImage("/fail.tga", image, nullptr), 1);
        s_allocs = 0;
        StdAllocFailHook old = StdSetAllocFailHook(FailNth);
        ILoadCachePurgeImmediate("/fail.tga");
        StdSetAllocFailHook(old);
        PortProcessQueued();
        EXPECT_EQ(ILoadCacheBaseImage("/fail.tga", nullptr), nullptr) << s_failAt;
        EXPECT_EQ(References(image), 1) << "purge, allocation " << s_failAt;
        if (s_allocs < s_failAt)
            break; // the purge ran without a failure
    }
    GlobalPortDetach("images", &key);
}

TEST_F(ImageCaches, EditCacheOwnersAndSaves)
{
    char tmpl[] = "/tmp/image_cache_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    Ref one(ImageCreate(3, 2, 2));
    Ref two(ImageCreate(4, 3, 1));
    Ref other(ImageCreate(3, 1, 1));
    ImageClear(one);
    ImageClear(two);
    const ImageMetrics m1 = Metrics(2, (dir + "/one.tga").c_str(), "$Targa");
    const ImageMetrics m2 = Metrics(3, (dir + "/two.tga").c_str(), "$Targa");
    const ImageMetrics bad = Metrics(1, (dir + "/bad.xyz").c_str(), "$NoSuchSaver");
    ASSERT_EQ(IEditCacheSetImage("painter", (dir + "/one.tga").c_str(), one, &m1), 1);
    ASSERT_EQ(IEditCacheSetImage("painter", (dir + "/two.tga").c_str(), two, &m2), 1);
    ASSERT_EQ(IEditCacheSetImage("painter", (dir + "/bad.xyz").c_str(), other, &bad), 1);
    ASSERT_EQ(IEditCacheSetImage("browser", (dir + "/other.tga").c_str(), other, nullptr), 1);
    ASSERT_EQ(IEditCacheSetImage(nullptr, (dir + "/nobody.tga").c_str(), other, nullptr), 1);

    EXPECT_EQ(IEditCacheSave("painter", nullptr), 2) << "only real saves count";
    EXPECT_EQ(access((dir + "/one.tga").c_str(), F_OK), 0);
    EXPECT_EQ(access((dir + "/two.tga").c_str(), F_OK), 0);
    EXPECT_STREQ(ImageGetLoadFormat(one), "$Targa");
    Ref back(ImageLoad((dir + "/two.tga").c_str(), nullptr));
    ASSERT_NE(back.get(), nullptr);
    EXPECT_EQ(ImageGetFormat(back), 4);

    IEditCachePurge("painter");
    EXPECT_EQ(IEditCacheBaseImage((dir + "/one.tga").c_str(), nullptr), nullptr);
    EXPECT_EQ(IEditCacheBaseImage((dir + "/other.tga").c_str(), nullptr), other.get());
    EXPECT_EQ(IEditCacheBaseImage((dir + "/nobody.tga").c_str(), nullptr), other.get());
    ILoadCachePurgeImmediate(nullptr);
    (void)!system(("rm -rf '" + dir + "'").c_str());
}

} // namespace
