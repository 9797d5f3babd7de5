// selpacket.h -- how the selection system plugs into the object model and
// the ports: the default "SelectionType" object of built-in selection types
// ("selPacket"), the selection service and lookup interfaces on the "global"
// object, and the translator of "selglobal" events for selection listeners.
//
// The selection start-up calls SelPacketStartup; it defines "selPacket" and
// adds SelectionServiceIfc and SelectionLookupIfc to "global" (once per life
// of the object model). Everything runs on the main thread.
#pragma once

#include <stdint.h>

#include <ztcom.h>
#include <ztresult.h>

#include <vantor/export.h>
#include <vantor/sel.h>

typedef int32_t (*SelPacketCompareFn)(void* a, void* b);
typedef uint32_t (*SelPacketSubtypeFn)(void* packet);

// The descriptor of a built-in selection type: the data of every
// "selPacket" object of the type.
typedef struct SelTypeDescriptor
{
    uint32_t packetSize; // 0: a packet is the caller's own pointer
    uint32_t type;
    uint32_t flags; // bit 0: undoable
    SelPacketCompareFn compare;
    SelPacketSubtypeFn subtype;
} SelTypeDescriptor;

// The SelectionType interface of "selPacket" objects.
typedef struct SelectionTypeTable
{
    ZT_COMMON_SLOTS;
    uint32_t (*PacketSize)(void* self);               /* 3 */
    uint32_t (*Flags)(void* self);                    /* 4: bit 0 undoable */
    const char* (*Table)(void* self);                 /* 5: the message table, null */
    int32_t (*Compare)(void* self, void* a, void* b); /* 6 */
    uint32_t (*Subtype)(void* self, void* packet);    /* 7 */
} SelectionTypeTable;

// SelectionServiceIfc with every slot typed (<ztselect.h> leaves 7 to 14 to
// the selection system); a type is a four-character code.
typedef struct SelServiceTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Reserved3)(void* self);                                             /* 3 */
    int32_t (*Count)(void* self, uint32_t type);                                   /* 4 */
    void* (*ByIndex)(void* self, uint32_t type, uint32_t index);                   /* 5 */
    void* (*Primary)(void* self, uint32_t type);                                   /* 6 */
    int32_t (*Test)(void* self, uint32_t type, void* packet);                      /* 7: 9, 14, 10, 16 or 0 */
    void* (*LoopWalk)(void* self, void* previous, uint32_t type, void** packet);   /* 8 */
    void* (*QueuedWalk)(void* self, void* previous, uint32_t type, void** packet); /* 9 */
    ZTresult (*Select)(void* self, uint32_t type, void* packet);                   /* 10 */
    ZTresult (*Deselect)(void* self, uint32_t type, void* packet);                 /* 11 */
    ZTresult (*Remove)(void* self, uint32_t type, void* packet);                   /* 12 */
    ZTresult (*Toggle)(void* self, uint32_t type, void* packet);                   /* 13 */
    ZTresult (*Drop)(void* self, uint32_t type);                                   /* 14 */
    ZTresult (*Reserved15)(void* self);
    ZTresult (*Reserved16)(void* self);
    ZTresult (*Reserved17)(void* self);
    const char* (*TypeName)(void* self, uint32_t type);                  /* 18 */
    uint32_t (*TypeCode)(void* self, const char* name);                  /* 19 */
    ZTresult (*TypeObject)(void* self, const char* name, void** object); /* 20 */
} SelServiceTable;

// SelectionLookupIfc: slots 3 to 6 as service slots 3, 18, 19 and 20.
typedef struct SelLookupTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Reserved3)(void* self);
    const char* (*TypeName)(void* self, uint32_t type);
    uint32_t (*TypeCode)(void* self, const char* name);
    ZTresult (*TypeObject)(void* self, const char* name, void** object);
} SelLookupTable;

#define SEL_GUID_SELECTIONTYPE "D0ADC4D6-8E57-5744-8340-9AD2E2B181CF"
#define SEL_GUID_LOOKUP "0533CC47-A9EC-5FCE-8296-682CEFBB7772"

VANTOR_EXTERN_C_BEGIN

// 1, or 0 with the code latched. Needs the object model.
VANTOR_API int SelPacketStartup(void);
// A new zero-filled descriptor, freed at the process's global clean-up.
VANTOR_API SelTypeDescriptor* SelTypeDescriptorCreate(void);
// The create function of built-in "SelectionType" servers: a "selPacket"
// object over the descriptor, its SelectionType interface with one reference.
VANTOR_API void* SelPacketAllocate(void* descriptor);
// The GUID of the SelectionType interface (after SelPacketStartup).
VANTOR_API const ZtGUID* SelTypeGuid(void);

// The translator of "selglobal" for selection listeners.
VANTOR_API void SelListenerTranslate(void* listener, void* portData, uint32_t code, void* data);

VANTOR_EXTERN_C_END
