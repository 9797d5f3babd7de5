// Render jobs: the current job and its started flag against a scripted
// driver table, refusals while a job renders, the "renderservice"
// interface's own answers, and operations before a driver table exists.
#include <gtest/gtest.h>

#include <assert_made.h>

#include <sollum/guid.h>
#include <sollum/host.h>
#include <sollum/xcom.h>

#include <quillon/rjob.h>

#include "rjob_fixture.h"

namespace {

// The driver: status() answers what the test scripts, every call is counted.
struct Driver
{
    ZTresult status = ZT_RSRV_JOBSET;
    ZTresult cleanup = ZTe_OK;
    int runs = 0, aborts = 0, stats = 0, statuses = 0, progress = 0, cleanups = 0;
    void* ranWith = nullptr;
};

Driver* g_driver;

RenderJobFuncs g_funcs = {
    [](void* job) -> ZTresult {
        ++g_driver->runs;
        g_driver->ranWith = job;
        return ZTe_OK;
    },
    []() -> ZTresult {
        ++g_driver->aborts;
        return ZTe_OK;
    },
    []() -> ZTresult { return ++g_driver->stats; },
    []() -> ZTresult {
        ++g_driver->statuses;
        return g_driver->status;
    },
    []() -> ZTresult {
        ++g_driver->progress;
        return ZTe_OK;
    },
    []() -> ZTresult {
        ++g_driver->cleanups;
        return g_driver->cleanup;
    },
};

IZtRenderJobTable g_jobTable = {nullptr, nullptr, nullptr};

class RenderJobTest : public rjobfx::RJobTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RJobTest::SetUp());
        if (!XCOMSetPacket("rjobtest.job", 0, nullptr, nullptr)) {
            XCOMDefineObject("rjobtest.job", nullptr);
            XCOMAddInterface("rjobtest.job", GUIDLookup(ZT_GUID_RENDERJOB), &g_jobTable);
        }
        g_driver = &driver_;
        RenderJobSetFuncs(&g_funcs);
        service_ = GlobalService(GUIDLookup("renderservice"));
        ASSERT_MADE(service_);
    }
    void TearDown() override
    {
        if (service_)
            XObjectRelease(service_);
        RJobTest::TearDown();
        g_driver = nullptr;
    }
    static void* NewJob() { return XObjectAllocate("rjobtest.job", nullptr, GUIDLookup(ZT_GUID_RENDERJOB)); }
    const IZtRenderServiceTable* S() const { return static_cast<IZtRenderService*>(service_)->table; }

    Driver driver_;
    void* service_ = nullptr;
};

TEST_F(RenderJobTest, AJobIsSetStartedAndLeftOnlyWhenIdle)
{
    void* job = NewJob();
    ASSERT_MADE(job);
    driver_.status = ZT_RSRV_RENDERING;
    EXPECT_EQ(RSrvJobStatus(), ZT_RSRV_NOJOB);
    ASSERT_EQ(RSrvJobSetCurrent(job), ZTe_OK);
    EXPECT_EQ(RSrvJobStatus(), ZT_RSRV_JOBSET) << "whatever status() says";

    ASSERT_EQ(RSrvJobStart(), ZTe_OK);
    EXPECT_EQ(driver_.runs, 1);
    EXPECT_EQ(driver_.ranWith, job);
    EXPECT_EQ(RSrvJobStatus(), ZT_RSRV_RENDERING);

    // Busy: the job cannot be replaced or cleaned up.
    EXPECT_EQ(RSrvJobSetCurrent(nullptr), ZT_RSRV_BUSY);
    EXPECT_EQ(RSrvJobCleanup(1), ZT_RSRV_RENDERING);
    EXPECT_EQ(S()->Cleanup(service_, 1), ZTe_NOTAVAILABLE);
    EXPECT_EQ(driver_.cleanups, 0);
    void* current = RSrvJobCurrent();
    EXPECT_EQ(current, job);
    XObjectRelease(current);

    // Idle again: a cleanup without clear keeps the job and still cleans up.
    driver_.status = ZT_RSRV_JOBSET;
    EXPECT_EQ(RSrvJobCleanup(0), ZTe_OK);
    EXPECT_EQ(driver_.cleanups, 1);
    current = RSrvJobCurrent();
    EXPECT_EQ(current, job);
    XObjectRelease(current);
    EXPECT_EQ(RSrvJobSetCurrent(nullptr), ZTe_OK);
    EXPECT_EQ(RSrvJobCurrent(), nullptr);
    EXPECT_EQ(RSrvJobStart(), ZT_RSRV_NOJOB);
    EXPECT_EQ(driver_.runs, 1);
    XObjectRelease(job);
}

TEST_F(RenderJobTest, OperationsNeedAJobAndAJobInterface)
{
    EXPECT_EQ(RSrvJobStats(), 0);
    EXPECT_EQ(driver_.stats, 0) << "no job: the driver is not asked";
    EXPECT_EQ(RSrvJobAbort(), ZT_RSRV_NOJOB);
    EXPECT_EQ(RSrvUpdateProgressImage(), ZT_RSRV_NOJOB);
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(S()->Current(service_, &out), ZT_RSRV_NOJOB);

    void* job = NewJob();
    ASSERT_MADE(job);
    ASSERT_EQ(S()->SetCurrent(service_, job), ZTe_OK);
    // An object without the job interface is refused; the job stays.
    void* notAJob = GlobalService(GUIDLookup("renderservice"));
    ASSERT_MADE(notAJob);
    EXPECT_EQ(RSrvJobSetCurrent(notAJob), ZT_RSRV_NOTAJOB);
    XObjectRelease(notAJob);
    ASSERT_EQ(S()->Current(service_, &out), ZTe_OK);
    EXPECT_EQ(out, job);
    XObjectRelease(out);

    EXPECT_EQ(S()->Slot3(service_), ZTe_NOTIMPL);
    EXPECT_EQ(S()->Stats(service_), 1);
    EXPECT_EQ(S()->Abort(service_), ZTe_OK);
    EXPECT_EQ(S()->UpdateProgressImage(service_), ZTe_OK);
    EXPECT_EQ(driver_.aborts, 1);
    EXPECT_EQ(driver_.progress, 1);
    EXPECT_EQ(S()->Start(service_), ZTe_OK);
    EXPECT_EQ(S()->Status(service_), ZT_RSRV_JOBSET) << "the driver's idle answer";

    // The service passes a failed cleanup on; success answers 0.
    driver_.cleanup = ZTe_IO_ERROR;
    EXPECT_EQ(S()->Cleanup(service_, 0), ZTe_IO_ERROR);
    driver_.cleanup = ZT_RSRV_JOBSET;
    EXPECT_EQ(S()->Cleanup(service_, 1), ZTe_OK);
    EXPECT_EQ(RSrvJobCleanup(0), ZT_RSRV_JOBSET) << "the function answers cleanup()'s own code";
    EXPECT_EQ(RSrvJobCurrent(), nullptr);
    XObjectRelease(job);
}

TEST_F(RenderJobTest, WithoutADriverTableNothingIsCalled)
{
    void* job = NewJob();
    ASSERT_MADE(job);
    ASSERT_EQ(RSrvJobSetCurrent(job), ZTe_OK);
    RenderJobSetFuncs(nullptr);
    driver_ = Driver{};
    EXPECT_EQ(RSrvJobSetCurrent(nullptr), ZTe_NOTAVAILABLE);
    EXPECT_EQ(RSrvJobStart(), ZTe_NOTAVAILABLE);
    EXPECT_EQ(RSrvJobStatus(), ZTe_NOTAVAILABLE);
    EXPECT_EQ(RSrvJobStats(), 0);
    EXPECT_EQ(RSrvJobCleanup(1), ZTe_NOTAVAILABLE);
    EXPECT_EQ(RSrvUpdateProgressImage(), ZTe_NOTAVAILABLE);
    EXPECT_EQ(RSrvJobAbort(), ZTe_NOTAVAILABLE);
    EXPECT_EQ(S()->Cleanup(service_, 1), ZTe_NOTAVAILABLE);
    EXPECT_EQ(driver_.statuses + driver_.runs + driver_.cleanups + driver_.stats, 0);
    XObjectRelease(job);
    // The module's last stop releases the job it still holds.
}

} // namespace
