/*
 * plugin_guest.c -- a plug-in module written in C. It links against no engine
 * library and knows the engine only through <ztcom.h>: it reaches the GUID
 * service of the "global" object it is handed through raw table slots.
 */
#include <string.h>

#include <ztsdk.h>

#include "plugin_guest.h"

#define GUEST_API __attribute__((visibility("default")))

/* 585FC88F-DF38-58F6-A645-5F2292AD075A */
static const ZtGUID kGuidService = {
    0x585FC88Fu, 0xDF38, 0x58F6, {0xA6, 0x45, 0x5F, 0x22, 0x92, 0xAD, 0x07, 0x5A}};
static const ZtGUID kNobody = {0x0BAD0BADu, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};

/* 27C6514D-4F79-597e-8839-17139C11169D */
static const ZtGUID kValueService = {
    0x27C6514Du, 0x4F79, 0x597E, {0x88, 0x39, 0x17, 0x13, 0x9C, 0x11, 0x16, 0x9D}};

typedef const ZtGUID* (*LookupSlot)(void*, const char*);
typedef const char* (*NameSlot)(void*, const ZtGUID*);
typedef int (*CompareSlot)(void*, const ZtGUID*, const ZtGUID*);
typedef const ZtGUID* (*GuidSlot)(void*, const ZtGUID*);

GUEST_API int GuestAskGlobal(void* global, const char* member, GuestAnswers* out)
{
    void* service = NULL;
    void* none = NULL;
    ZtGUID copy;
    const ZtGUID* memberGuid;

    memset(out, 0, sizeof(*out));
    if (((ZtQueryFn)ZT_SLOT(global, 0))(global, &kGuidService, &service) != ZTe_OK || !service)
        return 0;
    out->unanswered = ((ZtQueryFn)ZT_SLOT(global, 0))(global, &kNobody, &none);

    out->service = ((LookupSlot)ZT_SLOT(service, 3))(service, "guidservice");
    out->threadByName = ((LookupSlot)ZT_SLOT(service, 3))(service, "threadservice");
    out->threadByText = ((LookupSlot)ZT_SLOT(service, 3))(service, "399905EE-F36A-5206-9166-908AB196616A");
    out->unknown = ((LookupSlot)ZT_SLOT(service, 3))(service, "no such guid");
    out->threadName = ((NameSlot)ZT_SLOT(service, 4))(service, out->threadByName);
    out->order = ((CompareSlot)ZT_SLOT(service, 5))(service, out->threadByName, out->service);
    memcpy(&copy, &kGuidService, sizeof(copy));
    out->canonical = ((GuidSlot)ZT_SLOT(service, 6))(service, &copy);
    memberGuid = ((LookupSlot)ZT_SLOT(service, 3))(service, member);
    out->klass = ((GuidSlot)ZT_SLOT(service, 7))(service, memberGuid);
    out->className = ((NameSlot)ZT_SLOT(service, 8))(service, memberGuid);

    out->countAfterAddRef = ((ZtAddRefFn)ZT_SLOT(service, 1))(service);
    ((ZtReleaseFn)ZT_SLOT(service, 2))(service);
    out->countAfterRelease = ((ZtReleaseFn)ZT_SLOT(service, 2))(service);
    return 1;
}

typedef ZTresult (*CreateValueSlot)(void*, const char*, void**);
typedef int32_t (*KindSlot)(void*);
typedef ZTresult (*SetStringSlot)(void*, const char*);
typedef ZTresult (*GetFltSlot)(void*, double*);
typedef ZTresult (*GetIntSlot)(void*, int32_t*);
typedef ZTresult (*GetStringSlot)(void*, char*, int32_t);

GUEST_API int GuestUseValue(void* global, const char* typeName, const char* text, GuestValueAnswers* out)
{
    void* service = NULL;
    void* value = NULL;
    void* none = NULL;

    memset(out, 0, sizeof(*out));
    if (((ZtQueryFn)ZT_SLOT(global, 0))(global, &kValueService, &service) != ZTe_OK || !service)
        return 0;
    out->unknownType = ((CreateValueSlot)ZT_SLOT(service, 6))(service, "no.such.type", &none);
    out->created = ((CreateValueSlot)ZT_SLOT(service, 6))(service, typeName, &value);
    if (out->created == ZTe_OK && value) {
        out->kind = ((KindSlot)ZT_SLOT(value, 6))(value);
        out->set = ((SetStringSlot)ZT_SLOT(value, 12))(value, text);
        ((GetFltSlot)ZT_SLOT(value, 9))(value, &out->number);
        ((GetIntSlot)ZT_SLOT(value, 7))(value, &out->integer);
        ((GetStringSlot)ZT_SLOT(value, 11))(value, out->raw, (int32_t)sizeof(out->raw));
        out->released = ((ZtReleaseFn)ZT_SLOT(value, 2))(value);
    }
    ((ZtReleaseFn)ZT_SLOT(service, 2))(service);
    return 1;
}

/* 93BAD22B-2543-5993-9BF6-F131671E6881 */
static const ZtGUID kLogService = {
    0x93BAD22Bu, 0x2543, 0x5993, {0x9B, 0xF6, 0xF1, 0x31, 0x67, 0x1E, 0x68, 0x81}};

GUEST_API int GuestUseLog(void* global, const char* subsystem, const char* text, GuestLogAnswers* out)
{
    void* service = NULL;
    void* log = NULL;
    void* none = NULL;
    void* entry = NULL;
    void* child = NULL;
    const IZtLogServiceTable* s;

    memset(out, 0, sizeof(*out));
    if (((ZtQueryFn)ZT_SLOT(global, 0))(global, &kLogService, &service) != ZTe_OK || !service)
        return 0;
    s = (const IZtLogServiceTable*)((const ZtEntry*)service)->table;
    out->missing = s->SubSystemLookup(service, "nobody registered this", &none);
    out->enabled = s->IsLoggingEnabled(service, "io-status");
    out->lookup = s->SubSystemLookup(service, subsystem, &log);
    if (out->lookup == ZTe_OK && log) {
        const IZtLogTable* l = (const IZtLogTable*)((const ZtEntry*)log)->table;
        l->Name(log, &out->name);
        out->made = s->MakeMessage(service, ZTe_INFO, text, &entry);
        if (out->made == ZTe_OK && entry) {
            const IZtLogEntryTable* e = (const IZtLogEntryTable*)((const ZtEntry*)entry)->table;
            out->added = l->AddEntry(log, entry);
            if (s->MakeMessage(service, ZTe_INFO, "detail", &child) == ZTe_OK && child) {
                out->child = e->AddChild(entry, child);
                ((ZtReleaseFn)ZT_SLOT(child, 2))(child);
            }
            e->Class(entry, &out->klass);
            ((ZtReleaseFn)ZT_SLOT(entry, 2))(entry);
        }
        l->EntryCount(log, &out->count);
        ((ZtReleaseFn)ZT_SLOT(log, 2))(log);
    }
    ((ZtReleaseFn)ZT_SLOT(service, 2))(service);
    return 1;
}
