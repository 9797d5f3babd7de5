/*
 * sdk_probe.h -- what the SDK's test modules share with the test that loads
 * them: their document class and the interface of their probe server, which
 * answers from inside the module.
 */
#ifndef SDK_PROBE_H
#define SDK_PROBE_H

#include <ztsdk.h>

#define SDKT_GUID_PROBE "7A1D0C3E-5B2F-4E61-9C8A-3D4B5E6F7A81" /* the probe's class */
#define SDKT_GUID_DOC "7A1D0C3E-5B2F-4E61-9C8A-3D4B5E6F7A82"   /* the documents' class */
#define SDKT_CLASS "sdktdoc"
#define SDKT_MAGIC "SDKT"

typedef struct SdkProbeTable
{
    ZT_COMMON_SLOTS;
    void* (*Global)(void* self, const char* name);         /* 3: ZtGetGlobalByName */
    void* (*Host)(void* self);                             /* 4: the module's host object */
    int32_t (*Servers)(void* self);                        /* 5: the module's server count */
    const ZtGUID* (*Lookup)(void* self, const char* name); /* 6: ZtLookupGuid */
} SdkProbeTable;

#endif /* SDK_PROBE_H */
