/*
 * ztthread.h -- the thread interfaces shared by the engine and plug-in
 * modules: the "threadservice" interface of the "global" object, the mutex,
 * thread group, thread slot and work list objects it hands out, and the
 * interfaces a plug-in implements for thread slot clients and thread jobs.
 *
 * Same rules as <ztcom.h>: plain C, slot N called with the interface pointer
 * first, slots 0 to 2 the common operations, results as ztresult.h codes.
 */
#ifndef ZTTHREAD_H
#define ZTTHREAD_H

#include <ztcom.h>

ZTCOM_EXTERN_C_BEGIN

#define ZT_GUID_THREADSERVICE "399905EE-F36A-5206-9166-908AB196616A"    /* "threadservice" */
#define ZT_GUID_THREADMUTEX "8FE2E2A0-FB68-53BD-9033-AA60E9A34012"      /* "threadmutex" */
#define ZT_GUID_THREADGROUP "3F70CB0C-C5E9-55DB-A608-5B9C8120B07A"      /* "threadgroup" */
#define ZT_GUID_WORKLIST "BF08911F-0722-5E57-AA67-D27A80B86905"         /* "worklist" */
#define ZT_GUID_THREADSLOT "13063A8E-AED9-5E1D-B116-234853A4C741"       /* no name */
#define ZT_GUID_THREADJOB "B746F613-E096-5548-BD55-9CB352F4C1F5"        /* "threadjob" */
#define ZT_GUID_THREADSLOTCLIENT "8122BE6B-87F4-54A2-AFE9-B63B94BFFEA3" /* no name */

/* ---- threadservice, on "global" ----------------------------------------- */

typedef struct IZtThreadServiceTable
{
    ZT_COMMON_SLOTS;
    /* 3: a mutex object (a semaphore of maximum 1); its threadmutex interface in out */
    ZTresult (*CreateMutex)(void* self, void** out);
    /* 4: a critical section object, threadmutex interface in out */
    ZTresult (*CreateCriticalSection)(void* self, void** out);
    /* 5: a thread group of normal priority, threadgroup interface in out */
    ZTresult (*CreateGroup)(void* self, void** out);
    /* 6: the processor count */
    int (*NumProcessors)(void* self);
    /* 7: 1 on the main thread */
    int (*IsMainThread)(void* self);
    /* 8: a thread slot of size bytes (0: a plain value, made and freed by the
     *    client object's slot client interface); ZTe_OUTOFBOUNDS when all 64
     *    slots are in use */
    ZTresult (*CreateSlot)(void* self, uint32_t size, void* client, void** out);
    /* 9: runs a thread job (threadjob interface) on every processor */
    ZTresult (*ProcessJob)(void* self, void* job);
} IZtThreadServiceTable;

/* ---- threadmutex: mutexes and critical sections ------------------------- */

typedef struct IZtThreadMutexTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Enter)(void* self); /* 3 */
    ZTresult (*Leave)(void* self); /* 4 */
} IZtThreadMutexTable;

/* ---- threadgroup -------------------------------------------------------- */

typedef struct IZtThreadGroupTable
{
    ZT_COMMON_SLOTS;
    /* 3: adds a thread (not started) that calls slot 3 of object, as
     *    ZTresult (*)(void* object), and then ends */
    ZTresult (*AddThread)(void* self, void* object);
    int (*Count)(void* self);      /* 4 */
    ZTresult (*Clear)(void* self); /* 5 */
    ZTresult (*Run)(void* self);   /* 6 */
    ZTresult (*Wait)(void* self);  /* 7 */
    int (*IsDone)(void* self);     /* 8: 1 when no thread runs */
    ZTresult (*Stop)(void* self);  /* 9 */
} IZtThreadGroupTable;

/* ---- thread slots ------------------------------------------------------- */

typedef struct IZtThreadSlotTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Set)(void* self, void* value); /* 3 */
    /* 4: the calling thread's value; made by the client when there is none */
    ZTresult (*Get)(void* self, void** out);
    ZTresult (*Clear)(void* self); /* 5 */
} IZtThreadSlotTable;

/* Implemented by the client object given to threadservice slot 8. */
typedef struct IZtThreadSlotClientTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Make)(void* self, void** out);  /* 3: a value for the calling thread */
    ZTresult (*Free)(void* self, void* value); /* 4 */
} IZtThreadSlotClientTable;

/* ---- thread jobs -------------------------------------------------------- */

/* Implemented by a job given to threadservice slot 9 and by the per-thread
 * jobs it makes. */
typedef struct IZtThreadJobTable
{
    ZT_COMMON_SLOTS;
    /* 3 (per-thread job): one step; 1 when its piece is done, a failure
     *   ends the thread, anything else asks for another step */
    ZTresult (*Step)(void* self);
    /* 4 (job): a per-thread job for one more thread, one reference in out */
    ZTresult (*Spawn)(void* self, void** out);
    /* 5 (job): called under the job's mutex when a piece is done; 1 when no
     *   work is left, otherwise the per-thread job was given more work */
    ZTresult (*PieceDone)(void* self, void* perThread, int flag);
} IZtThreadJobTable;

/* ---- worklist: a worker pool's work items ------------------------------- */

typedef struct IZtWorkListTable
{
    ZT_COMMON_SLOTS;
    int (*HasWork)(void* self);       /* 3 */
    void* (*Next)(void* self);        /* 4: removes and returns the last item */
    ZTresult (*Reserved)(void* self); /* 5: ZTe_NOTIMPL */
    ZTresult (*Clear)(void* self);    /* 6: empties the list, items not freed */
} IZtWorkListTable;

ZT_INTERFACE_POINTER(IZtThreadService);
ZT_INTERFACE_POINTER(IZtThreadMutex);
ZT_INTERFACE_POINTER(IZtThreadGroup);
ZT_INTERFACE_POINTER(IZtThreadSlot);
ZT_INTERFACE_POINTER(IZtThreadSlotClient);
ZT_INTERFACE_POINTER(IZtThreadJob);
ZT_INTERFACE_POINTER(IZtWorkList);

ZT_STATIC_ASSERT(offsetof(IZtThreadServiceTable, CreateMutex) == ZT_SLOT_OFFSET(3), "slot 3");
ZT_STATIC_ASSERT(offsetof(IZtThreadServiceTable, CreateCriticalSection) == ZT_SLOT_OFFSET(4), "slot 4");
ZT_STATIC_ASSERT(offsetof(IZtThreadServiceTable, CreateGroup) == ZT_SLOT_OFFSET(5), "slot 5");
ZT_STATIC_ASSERT(offsetof(IZtThreadServiceTable, NumProcessors) == ZT_SLOT_OFFSET(6), "slot 6");
ZT_STATIC_ASSERT(offsetof(IZtThreadServiceTable, IsMainThread) == ZT_SLOT_OFFSET(7), "slot 7");
ZT_STATIC_ASSERT(offsetof(IZtThreadServiceTable, CreateSlot) == ZT_SLOT_OFFSET(8), "slot 8");
ZT_STATIC_ASSERT(offsetof(IZtThreadServiceTable, ProcessJob) == ZT_SLOT_OFFSET(9), "slot 9");
ZT_STATIC_ASSERT(sizeof(IZtThreadServiceTable) == ZT_SLOT_OFFSET(10), "threadservice has 10 slots");
ZT_STATIC_ASSERT(offsetof(IZtThreadMutexTable, Enter) == ZT_SLOT_OFFSET(3), "slot 3");
ZT_STATIC_ASSERT(offsetof(IZtThreadMutexTable, Leave) == ZT_SLOT_OFFSET(4), "slot 4");
ZT_STATIC_ASSERT(offsetof(IZtThreadGroupTable, AddThread) == ZT_SLOT_OFFSET(3), "slot 3");
ZT_STATIC_ASSERT(offsetof(IZtThreadGroupTable, Count) == ZT_SLOT_OFFSET(4), "slot 4");
ZT_STATIC_ASSERT(offsetof(IZtThreadGroupTable, Clear) == ZT_SLOT_OFFSET(5), "slot 5");
ZT_STATIC_ASSERT(offsetof(IZtThreadGroupTable, Run) == ZT_SLOT_OFFSET(6), "slot 6");
ZT_STATIC_ASSERT(offsetof(IZtThreadGroupTable, Wait) == ZT_SLOT_OFFSET(7), "slot 7");
ZT_STATIC_ASSERT(offsetof(IZtThreadGroupTable, IsDone) == ZT_SLOT_OFFSET(8), "slot 8");
ZT_STATIC_ASSERT(offsetof(IZtThreadGroupTable, Stop) == ZT_SLOT_OFFSET(9), "slot 9");
ZT_STATIC_ASSERT(offsetof(IZtThreadSlotTable, Set) == ZT_SLOT_OFFSET(3), "slot 3");
ZT_STATIC_ASSERT(offsetof(IZtThreadSlotTable, Get) == ZT_SLOT_OFFSET(4), "slot 4");
ZT_STATIC_ASSERT(offsetof(IZtThreadSlotTable, Clear) == ZT_SLOT_OFFSET(5), "slot 5");
ZT_STATIC_ASSERT(offsetof(IZtThreadSlotClientTable, Make) == ZT_SLOT_OFFSET(3), "slot 3");
ZT_STATIC_ASSERT(offsetof(IZtThreadSlotClientTable, Free) == ZT_SLOT_OFFSET(4), "slot 4");
ZT_STATIC_ASSERT(offsetof(IZtThreadJobTable, Step) == ZT_SLOT_OFFSET(3), "slot 3");
ZT_STATIC_ASSERT(offsetof(IZtThreadJobTable, Spawn) == ZT_SLOT_OFFSET(4), "slot 4");
ZT_STATIC_ASSERT(offsetof(IZtThreadJobTable, PieceDone) == ZT_SLOT_OFFSET(5), "slot 5");
ZT_STATIC_ASSERT(offsetof(IZtWorkListTable, HasWork) == ZT_SLOT_OFFSET(3), "slot 3");
ZT_STATIC_ASSERT(offsetof(IZtWorkListTable, Next) == ZT_SLOT_OFFSET(4), "slot 4");
ZT_STATIC_ASSERT(offsetof(IZtWorkListTable, Reserved) == ZT_SLOT_OFFSET(5), "slot 5");
ZT_STATIC_ASSERT(offsetof(IZtWorkListTable, Clear) == ZT_SLOT_OFFSET(6), "slot 6");

ZTCOM_EXTERN_C_END

#endif /* ZTTHREAD_H */
