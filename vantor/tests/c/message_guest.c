/*
 * message_guest.c -- a plug-in module written in C that uses message
 * objects. It links against no engine library: it finds the
 * "messageservice" interface of the "global" object through the GUID
 * service and works every message operation through its table.
 */
#include <string.h>

#include <ztsdk.h>

#include "message_guest.h"

#define GUEST_API __attribute__((visibility("default")))

/* 585FC88F-DF38-58F6-A645-5F2292AD075A */
static const ZtGUID kGuidService = {
    0x585FC88Fu, 0xDF38, 0x58F6, {0xA6, 0x45, 0x5F, 0x22, 0x92, 0xAD, 0x07, 0x5A}};

static void Copy(char* out, size_t size, const char* text)
{
    if (!text)
        text = "(null)";
    strncpy(out, text, size - 1);
    out[size - 1] = '\0';
}

static void Text(const IZtMessageService* service, void* message, char* out, int32_t size)
{
    service->table->MessageText((void*)service, message, out, size);
}

GUEST_API int GuestUseMessages(void* global, void* prepared, GuestMessageAnswers* out)
{
    IZtGUIDService* guids = NULL;
    IZtMessageService* service = NULL;
    IZtMessage* m = NULL;
    IZtMessage* copy = NULL;
    const IZtMessageTable* t;
    const char* text = NULL;

    memset(out, 0, sizeof(*out));
    if (((ZtQueryFn)ZT_SLOT(global, 0))(global, &kGuidService, (void**)&guids) != ZTe_OK)
        return 0;
    if (((ZtQueryFn)ZT_SLOT(global, 0))(global, guids->table->Lookup(guids, "messageservice"),
                                        (void**)&service)
        != ZTe_OK) {
        guids->table->Release(guids);
        return 0;
    }
    guids->table->Release(guids);

    if (service->table->Allocate(service, (void**)&m) != ZTe_OK || !m)
        return 0;
    t = m->table;
    out->newCode = t->Code(m);
    out->newTable = t->Table(m, &text);
    out->newKey = t->Key(m, &text);

    out->setMissing = t->SetMessage(m, "common", NULL, 42);
    t->Key(m, &text);
    Copy(out->missingKey, sizeof out->missingKey, text);
    t->Table(m, &text);
    Copy(out->missingTable, sizeof out->missingTable, text);
    Text(service, m, out->missingText, sizeof out->missingText);

    t->SetMessage(m, "files", "12", 0);
    out->argInt = t->SetArgumentInt(m, 1, 5);
    out->argString = t->SetArgumentString(m, 2, "/tmp/out");
    out->argAgain = t->SetArgumentInt(m, 1, 1);
    out->argTen = t->SetArgumentFloat(m, 10, 1.5);
    Text(service, m, out->savedText, sizeof out->savedText);

    t->SetMessage(m, "files", "13", 0);
    out->argPercent = t->SetArgumentString(m, 1, "the scene");
    Text(service, m, out->percentText, sizeof out->percentText);

    t->SetCode(m, ZT_RESULT(0x84800005));
    t->Reset(m);
    out->resetCode = t->Code(m);
    out->resetText = service->table->MessageText(service, m, out->cutText, sizeof out->cutText);
    t->Key(m, &text);
    Copy(out->resetKey, sizeof out->resetKey, text);

    out->cutResult = service->table->MessageText(service, prepared, out->cutText, 4);
    out->duplicated = service->table->Duplicate(service, prepared, (void**)&copy);
    if (copy) {
        out->duplicateCode = copy->table->Code(copy);
        out->duplicateTable = copy->table->Table(copy, &text);
        out->duplicateKey = copy->table->Key(copy, &text);
        Text(service, copy, out->duplicateText, sizeof out->duplicateText);
        copy->table->Release(copy);
    }

    service->table->LookupText(service, NULL, "@render@@9@", &text);
    Copy(out->decoded, sizeof out->decoded, text);
    service->table->LookupText(service, "render", "9", &text);
    Copy(out->looked, sizeof out->looked, text);

    out->releasedTo = t->Release(m);
    service->table->Release(service);
    return 1;
}
