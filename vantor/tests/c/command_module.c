/*
 * command_module.c -- a plug-in module written in C against the SDK headers
 * only: it provides two command servers, both members of the container
 * "plug.box". A command sets the environment variable PLUGCMD_RAN to its
 * name when it runs. Copies built with PLUGMOD_ID name their servers
 * "plug.first" PLUGMOD_ID and "plug.second" PLUGMOD_ID.
 */
#define _POSIX_C_SOURCE 200809L
#include <stdlib.h>
#include <string.h>

#include <ztcommand.h>
#include <zthost.h>

#define EXPORT __attribute__((visibility("default")))

#ifndef PLUGMOD_ID
#define PLUGMOD_ID ""
#endif
#define FIRST_NAME "plug.first" PLUGMOD_ID
#define SECOND_NAME "plug.second" PLUGMOD_ID

/* ED75E8DF-F0DF-5FC7-9F98-1155155D5BCD */
static const ZtGUID kModule = {0xED75E8DFu, 0xF0DF, 0x5FC7, {0x9F, 0x98, 0x11, 0x55, 0x15, 0x5D, 0x5B, 0xCD}};
/* 26DB077E-8533-5539-815C-0F682F54C51D */
static const ZtGUID kTags = {0x26DB077Eu, 0x8533, 0x5539, {0x81, 0x5C, 0x0F, 0x68, 0x2F, 0x54, 0xC5, 0x1D}};
/* 35EF3E58-595D-5834-82ED-1F4435391557: "command" */
static const ZtGUID kCommand = {
    0x35EF3E58u, 0x595D, 0x5834, {0x82, 0xED, 0x1F, 0x44, 0x35, 0x39, 0x15, 0x57}};
/* 00000000-0000-0000-0000-0000000000C4 */
static const ZtGUID kUnknown = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0xC4}};

static int Same(const ZtGUID* a, const ZtGUID* b)
{
    return a && memcmp(a, b, sizeof(ZtGUID)) == 0;
}

/* An object of this module: two interface entries, a count and a name. */
typedef struct Object
{
    ZtEntry entries[2];
    const ZtGUID* guids[2];
    int32_t refs;
    const char* name;
} Object;

static Object* ObjectOf(void* self)
{
    return (Object*)((ZtEntry*)self)->object;
}

static ZTresult Obj_Query(void* self, const ZtGUID* guid, void** out)
{
    Object* o = ObjectOf(self);
    int i;
    *out = NULL;
    for (i = 0; i < 2; ++i)
        if (o->entries[i].table && (Same(guid, o->guids[i]) || (i == 0 && Same(guid, &kUnknown)))) {
            *out = &o->entries[i];
            ++o->refs;
            return ZTe_OK;
        }
    return ZTe_NOINTERFACE;
}

static int32_t Obj_AddRef(void* self)
{
    return ++ObjectOf(self)->refs;
}

static int32_t Obj_Release(void* self)
{
    Object* o = ObjectOf(self);
    int32_t left = --o->refs;
    if (left == 0)
        free(o);
    return left;
}

static Object* NewObject(const char* name)
{
    Object* o = (Object*)calloc(1, sizeof(Object));
    if (!o)
        return NULL;
    o->entries[0].object = o;
    o->entries[1].object = o;
    o->refs = 1;
    o->name = name;
    return o;
}

/* ---- tags ---- */

static const ZtTagEntry kModuleTags[] = {
    {"server", FIRST_NAME, &kCommand},
    {"server", SECOND_NAME, &kCommand},
};
static const ZtTagEntry kMemberTags[] = {
    {"command.container.name", "plug.box", NULL},
    {"command.container.args", "", NULL},
};

static int32_t Tags_Count(void* self)
{
    (void)self;
    return 2; /* both lists hold two */
}

static ZTresult Tags_Describe(void* self, int32_t index, ZtTagEntry* out)
{
    const ZtTagEntry* tags = ObjectOf(self)->name ? kMemberTags : kModuleTags;
    if (index < 0 || index >= 2)
        return ZTe_OUTOFBOUNDS;
    *out = tags[index];
    return ZTe_OK;
}

static IZtTagDescriptionTable s_tags = {Obj_Query, Obj_AddRef, Obj_Release, Tags_Count, Tags_Describe};

/* ---- commands ---- */

static ZTresult C_Tag(void* self, uint16_t* tag)
{
    (void)self;
    (void)tag;
    return ZTe_NOTIMPL;
}

static ZTresult C_Text(void* self, const char** text)
{
    (void)self;
    *text = NULL;
    return ZTe_NOTIMPL;
}

static ZTresult C_Flags(void* self, uint32_t* flags)
{
    (void)self;
    *flags = ZTfCMD_UI;
    return ZTe_OK;
}

static ZTresult C_Word(void* self, uint32_t* out)
{
    (void)self;
    (void)out;
    return ZTe_NOTIMPL;
}

static ZTresult C_Sandbox(void* self, const ZtGUID** guid)
{
    (void)self;
    *guid = NULL;
    return ZTe_CMD_SANDBOX_GLOBAL;
}

static ZTresult C_Message(void* self, void** message)
{
    (void)self;
    *message = NULL;
    return ZTe_NOTIMPL;
}

static ZTresult C_WithPointer(void* self, void* pointer)
{
    (void)self;
    (void)pointer;
    return ZTe_OK;
}

static ZTresult C_Plain(void* self)
{
    (void)self;
    return ZTe_OK;
}

static ZTresult C_Execute(void* self, int32_t flags)
{
    (void)flags;
    setenv("PLUGCMD_RAN", ObjectOf(self)->name, 1);
    return ZTe_OK;
}

static ZTresult C_Toggle(void* self, int32_t* index, void** value, int32_t* kind, const char** type)
{
    (void)self;
    (void)index;
    (void)value;
    (void)kind;
    (void)type;
    return ZTe_CMD_NOT_AVAILABLE;
}

static ZTresult C_ArgFlags(void* self, int32_t index, uint32_t* flags)
{
    (void)self;
    (void)index;
    (void)flags;
    return ZTe_OUTOFBOUNDS;
}

static ZTresult C_ArgIndex(void* self, int32_t index)
{
    (void)self;
    (void)index;
    return ZTe_OUTOFBOUNDS;
}

static ZTresult C_ArgText(void* self, int32_t index, const char** text)
{
    (void)self;
    (void)index;
    *text = NULL;
    return ZTe_OUTOFBOUNDS;
}

static ZTresult C_OptionText(void* self, int32_t index, int32_t option, const char** text)
{
    (void)self;
    (void)index;
    (void)option;
    *text = NULL;
    return ZTe_OUTOFBOUNDS;
}

static ZTresult C_ArgParse(void* self, int32_t index, const char* text)
{
    (void)self;
    (void)index;
    (void)text;
    return ZTe_OUTOFBOUNDS;
}

static ZTresult C_Query(void* self, int32_t index, void* values)
{
    (void)self;
    (void)index;
    (void)values;
    return ZTe_OUTOFBOUNDS;
}

static ZTresult C_AddClient(void* self, int32_t index, void* client)
{
    (void)self;
    (void)index;
    (void)client;
    return ZTe_OK;
}

static IZtCommandTable s_command = {
    Obj_Query,     Obj_AddRef, Obj_Release,   C_Tag,         C_Text,    C_Text,     C_Text,     C_Text,
    C_Text,        C_Text,     C_Text,        C_Text,        C_Flags,   C_Word,     C_Word,     C_Word,
    C_Sandbox,     C_Message,  C_WithPointer, C_WithPointer, C_Plain,   C_Plain,    C_Execute,  C_Toggle,
    C_ArgFlags,    C_ArgIndex, C_Plain,       C_Plain,       C_ArgText, C_ArgText,  C_ArgText,  C_ArgText,
    C_ArgText,     C_ArgText,  C_OptionText,  C_OptionText,  C_Plain,   C_ArgIndex, C_ArgIndex, C_ArgParse,
    C_WithPointer, C_Query,    C_AddClient,   C_WithPointer,
};

/* ---- the module ---- */

static ZTresult Module_Generate(void* self, const char* name, const ZtGUID* klass, void** out)
{
    Object* o;
    const char* which = NULL;
    (void)self;
    *out = NULL;
    if (Same(klass, &kCommand) && strcmp(name, FIRST_NAME) == 0)
        which = FIRST_NAME;
    else if (Same(klass, &kCommand) && strcmp(name, SECOND_NAME) == 0)
        which = SECOND_NAME;
    if (!which)
        return ZTe_NOTFOUND;
    o = NewObject(which);
    if (!o)
        return ZTe_OUTOFMEMORY;
    o->entries[0].table = &s_command;
    o->guids[0] = &kCommand;
    o->entries[1].table = &s_tags;
    o->guids[1] = &kTags;
    *out = &o->entries[0];
    return ZTe_OK;
}

static int32_t Module_KeepLoaded(void* self)
{
    (void)self;
    return 1;
}

static IZtModuleTable s_module = {Obj_Query, Obj_AddRef, Obj_Release, Module_Generate, Module_KeepLoaded};

EXPORT void* _IZtModule_Create(void)
{
    Object* o = NewObject(NULL);
    if (!o)
        return NULL;
    o->entries[0].table = &s_module;
    o->guids[0] = &kModule;
    o->entries[1].table = &s_tags;
    o->guids[1] = &kTags;
    return &o->entries[0];
}
