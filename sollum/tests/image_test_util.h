// image_test_util.h -- helpers of the image tests.
#pragma once

#include <gtest/gtest.h>

#include <assert_made.h>

#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/image.h>
#include <sollum/xcom.h>

// Starts the image library for a whole test suite.
class ImageSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_EQ(ImageStartup(), 1); }
    static void TearDownTestSuite() { ImageShutdown(); }
};

// An owned interface reference, released at scope end.
class Ref
{
public:
    Ref() = default;
    explicit Ref(void* p)
        : p_(p)
    {}
    ~Ref()
    {
        if (p_)
            XObjectRelease(p_);
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& o) noexcept
        : p_(o.p_)
    {
        o.p_ = nullptr;
    }
    void* get() const { return p_; }
    operator void*() const { return p_; }

private:
    void* p_ = nullptr;
};

// The image service of a fresh "global" object (null when it has none); the
// global object lives as long as the service reference.
inline Ref ImageService()
{
    int application = 0;
    Ref global(XObjectAllocate("global", &application, nullptr));
    if (!global)
        return Ref(); // not made: the caller stops
    void* raw = nullptr;
    static_cast<IZtUnknown*>(global.get())->table->Query(global, GUIDLookup(ZT_GUID_IMAGESERVICE), &raw);
    return Ref(raw);
}

inline Ref Writable(void* image)
{
    return Ref(XObjectQuery(image, GUIDLookup(ZT_GUID_IMAGEWRITE)));
}

// Creation under a frame of the test's own: the result, and the code that
// failed it (0 on success).
template <class Fn>
inline void* Created(Fn fn, ZTresult* code)
{
    void* image = CkptGuard<void*>(nullptr, fn);
    *code = image ? ZTe_OK : CkptLatchCode();
    return image;
}
