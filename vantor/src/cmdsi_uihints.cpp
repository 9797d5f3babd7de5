// cmdsi_uihints.cpp -- UI hints of command arguments: the "uihints.cmd"
// object a command fills for one argument, the "valHint.argUI" value hints
// over a definition's UI record, and the functions that make and read them.
#include <string.h>

#include <initializer_list>

#include <vantor/cmdsi.h>
#include <vantor/imsgobject.h>

#include <sollum/heap.h>
#include <sollum/xcom.h>

#include "cmdsi_internal.h"

namespace {

// --- "uihints.cmd" -----------------------------------------------------------------

CmdUIHints* HintsOf(void* self)
{
    return static_cast<CmdUIHints*>(XObjectPtr(self));
}

void FreeHints(CmdUIHints* h)
{
    CmdRelease(h->message);
    CmdRelease(h->valueHints);
    StringFree(h->className);
    StringFree(h->label);
    StringFree(h->textH);
    FreeHeap(h, sizeof(CmdUIHints));
}

void FreeHintsArm(void* h)
{
    FreeHints(static_cast<CmdUIHints*>(h));
}

void HintsReference(void* data, int flag)
{
    if (flag == 0)
        FreeHints(static_cast<CmdUIHints*>(data));
}

void* HintsContainer(void* data, const ZtGUID* guid)
{
    auto* h = static_cast<CmdUIHints*>(data);
    if (CmdSameGuid(guid, g_cmdGuids.message) && h->message)
        return XObjectAddRef(h->message);
    return nullptr;
}

// Replaces a copied text (a failure gives ZTe_FAILED) and sets the bit.
ZTresult SetText(void* self, char* CmdUIHints::*field, uint32_t bit, const char* text)
{
    CmdUIHints* h = HintsOf(self);
    const ZTresult code = CkptFrame(
        [&] {
            StringSwap(&(h->*field), text);
            return ZTe_OK;
        },
        [] {
            CkptSuckCode(nullptr);
            return ZTe_FAILED;
        });
    if (code == ZTe_OK)
        h->flags |= bit;
    return code;
}

template <class T>
ZTresult SetValue(void* self, T CmdUIHints::*field, uint32_t bit, T value)
{
    CmdUIHints* h = HintsOf(self);
    h->*field = value;
    h->flags |= bit;
    return ZTe_OK;
}

ZTresult Hints_Class(void* self, const char* name) noexcept
{
    return SetText(self, &CmdUIHints::className, CMDUIHINT_CLASS, name);
}
ZTresult Hints_Label(void* self, const char* text) noexcept
{
    return SetText(self, &CmdUIHints::label, CMDUIHINT_LABEL, text);
}
ZTresult Hints_MinInt(void* self, int32_t v) noexcept
{
    return SetValue(self, &CmdUIHints::minInt, CMDUIHINT_MININT, v);
}
ZTresult Hints_MaxInt(void* self, int32_t v) noexcept
{
    return SetValue(self, &CmdUIHints::maxInt, CMDUIHINT_MAXINT, v);
}
ZTresult Hints_MinFloat(void* self, double v) noexcept
{
    return SetValue(self, &CmdUIHints::minFloat, CMDUIHINT_MINFLOAT, v);
}
ZTresult Hints_MaxFloat(void* self, double v) noexcept
{
    return SetValue(self, &CmdUIHints::maxFloat, CMDUIHINT_MAXFLOAT, v);
}
ZTresult Hints_HintA(void* self, int32_t v) noexcept
{
    return SetValue(self, &CmdUIHints::hintA, CMDUIHINT_HINTA, v);
}
ZTresult Hints_HintB(void* self, double v) noexcept
{
    return SetValue(self, &CmdUIHints::hintB, CMDUIHINT_HINTB, v);
}
ZTresult Hints_HintC(void* self, int32_t v) noexcept
{
    return SetValue(self, &CmdUIHints::hintC, CMDUIHINT_HINTC, v);
}
ZTresult Hints_ChoiceList(void* self, const char* const* list) noexcept
{
    return SetValue(self, &CmdUIHints::choices, CMDUIHINT_CHOICELIST, list);
}
ZTresult Hints_HintD(void* self, int32_t v) noexcept
{
    return SetValue(self, &CmdUIHints::hintD, CMDUIHINT_HINTD, v);
}
ZTresult Hints_HintE(void* self, int32_t v) noexcept
{
    return SetValue(self, &CmdUIHints::hintE, CMDUIHINT_HINTE, v);
}
ZTresult Hints_HintF(void* self, int32_t v) noexcept
{
    return SetValue(self, &CmdUIHints::hintF, CMDUIHINT_HINTF, v);
}
ZTresult Hints_TextHintH(void* self, const char* text) noexcept
{
    const ZTresult code = SetText(self, &CmdUIHints::textH, CMDUIHINT_TEXTH, text);
    if (!text)
        HintsOf(self)->flags &= ~CMDUIHINT_TEXTH;
    return code;
}
ZTresult Hints_NoValue(void* self) noexcept
{
    HintsOf(self)->flags |= CMDUIHINT_NOVALUE;
    return ZTe_OK;
}
ZTresult Hints_HintG(void* self, int32_t v) noexcept
{
    return SetValue(self, &CmdUIHints::hintG, CMDUIHINT_HINTG, v);
}

IZtUIHintsTable s_hintsTable = {
    nullptr,      nullptr,         nullptr,          Hints_Class,    Hints_Label,
    Hints_MinInt, Hints_MaxInt,    Hints_MinFloat,   Hints_MaxFloat, Hints_HintA,
    Hints_HintB,  Hints_HintC,     Hints_ChoiceList, Hints_HintD,    Hints_HintE,
    Hints_HintF,  Hints_TextHintH, Hints_NoValue,    Hints_HintG,
};

// --- "valHint.argUI" -------------------------------------------------------------------

CmdValueHints* ValueHintsOf(void* self)
{
    return static_cast<CmdValueHints*>(XObjectPtr(self));
}

void ValueHintsReference(void* data, int flag)
{
    if (flag == 0)
        FreeHeap(data, sizeof(CmdValueHints));
}

uint32_t VH_Flags(void* self) noexcept
{
    const CmdArgUI* ui = ValueHintsOf(self)->ui;
    return ui->flags | (ui->alphaSortRoot ? ZTfVALHINT_ALPHASORT : 0u);
}

int32_t VH_Count(void* self) noexcept
{
    CmdValueHints* v = ValueHintsOf(self);
    if (!v->ui->popupCount)
        return 0;
    return CkptGuard<int32_t>(0, [&] { return v->ui->popupCount(v->data, self); });
}

const char* VH_Name(void* self, int32_t index) noexcept
{
    CmdValueHints* v = ValueHintsOf(self);
    if (!v->ui->popupName)
        return nullptr;
    return CkptGuard<const char*>(nullptr, [&] { return v->ui->popupName(v->data, index, self); });
}

const char* VH_UserName(void* self, int32_t index) noexcept
{
    CmdValueHints* v = ValueHintsOf(self);
    if (!v->ui->popupUserName)
        return VH_Name(self, index);
    return CkptGuard<const char*>(nullptr, [&] { return v->ui->popupUserName(v->data, index); });
}

ZTresult VH_Type(void* self, int32_t index, uint32_t* out) noexcept
{
    CmdValueHints* v = ValueHintsOf(self);
    if (!v->ui->popupType)
        return ZTe_NOTIMPL;
    return CkptBoundary([&] {
        const uint32_t type = v->ui->popupType(v->data, index);
        if (out)
            *out = type;
    });
}

ZTresult VH_Category(void* self, const char** out) noexcept
{
    CmdValueHints* v = ValueHintsOf(self);
    return CkptBoundary([&]() -> ZTresult {
        const char* category = v->ui->categoryFn ? v->ui->categoryFn(v->data) : nullptr;
        if (!category)
            category = v->ui->category;
        if (!category)
            return ZTe_NOTIMPL;
        if (out)
            *out = category;
        return ZTe_OK;
    });
}

int32_t VH_ItemTest(void* self, void* item) noexcept
{
    CmdValueHints* v = ValueHintsOf(self);
    if (!v->ui->itemFilter)
        return 0;
    return CkptGuard<int32_t>(0, [&] {
        void* data = item ? XObjectPtr(item) : nullptr;
        return v->ui->itemFilter(v->data, data, item, "item") == 0 ? 1 : 0;
    });
}

ZTresult VH_ColorPicker(void* self, void* a, void* b, void* c, void* d, void* e, void* f) noexcept
{
    CmdValueHints* v = ValueHintsOf(self);
    if (!v->ui->colorPicker)
        return ZTe_NOTIMPL;
    return CkptBoundary([&] { return v->ui->colorPicker(v->data, a, b, c, d, e, f); });
}

ZTresult VH_NotifierCount(void* self, int32_t* out) noexcept
{
    CmdValueHints* v = ValueHintsOf(self);
    if (!v->ui->notifierCount)
        return ZTe_NOTIMPL;
    return CkptBoundary([&] {
        const int32_t n = v->ui->notifierCount(v->data);
        if (out)
            *out = n;
    });
}

ZTresult VH_Notifier(void* self, const char** name, const char** args) noexcept
{
    CmdValueHints* v = ValueHintsOf(self);
    if (!v->ui->notifier)
        return ZTe_NOTIMPL;
    return CkptBoundary([&] { return v->ui->notifier(v->data, name, args); });
}

ZTresult VH_FormCommandCount(void* self, int32_t* out) noexcept
{
    CmdValueHints* v = ValueHintsOf(self);
    if (!v->ui->formCount)
        return ZTe_NOTIMPL;
    return CkptBoundary([&]() -> ZTresult {
        const int32_t n = v->ui->formCount(v->data);
        if (out)
            *out = n;
        return n == 0 ? ZTe_NOTIMPL : ZTe_OK;
    });
}

ZTresult VH_FormCommand(void* self, int32_t index, const char** out) noexcept
{
    CmdValueHints* v = ValueHintsOf(self);
    if (!v->ui->formCount || !v->ui->formCommand)
        return ZTe_NOTIMPL;
    return CkptBoundary([&]() -> ZTresult {
        const char* command = v->ui->formCommand(v->data, index);
        if (out)
            *out = command;
        return command ? ZTe_OK : ZTe_NOTFOUND;
    });
}

IZtValueHintsTable s_valueHintsTable = {
    nullptr,        nullptr,
    nullptr,        VH_Flags,
    VH_Count,       VH_Name,
    VH_UserName,    VH_Type,
    VH_Category,    VH_ItemTest,
    VH_ColorPicker, VH_NotifierCount,
    VH_Notifier,    VH_FormCommandCount,
    VH_FormCommand,
};

// The object's UI hints interface, or null.
void* UIHelpOf(void* object)
{
    return CmdQueryIfc(object, g_cmdGuids.uiHelp);
}

template <class Call>
ZTresult WithUIHelp(void* object, Call&& call)
{
    void* help = UIHelpOf(object);
    if (!help)
        return ZTe_NOINTERFACE;
    const ZTresult code = call(help);
    CmdRelease(help);
    return code;
}

} // namespace

void CmdsiUIHintsInstall()
{
    if (!XCOMSetPacket("uihints.cmd", 0, nullptr, nullptr)) {
        XCOMDefineObject("uihints.cmd", HintsReference);
        XCOMSetContainer("uihints.cmd", HintsContainer);
        XCOMAddInterface("uihints.cmd", g_cmdGuids.uiHints, &s_hintsTable);
    }
    if (!XCOMSetPacket("valHint.argUI", 0, nullptr, nullptr)) {
        XCOMDefineObject("valHint.argUI", ValueHintsReference);
        XCOMAddInterface("valHint.argUI", g_cmdGuids.valueHints, &s_valueHintsTable);
    }
}

ZTresult AttribUIHints(void* object, int32_t index, void* hints)
{
    return WithUIHelp(object, [&](void* help) { return UIHelpTable(help)->Hints(help, index, hints); });
}

ZTresult AttribUIValueHints(void* object, int32_t index, void** out)
{
    return WithUIHelp(object, [&](void* help) { return UIHelpTable(help)->ValueHints(help, index, out); });
}

ZTresult AttribUIDisableMsg(void* object, int32_t index, void* message)
{
    return WithUIHelp(object,
                      [&](void* help) { return UIHelpTable(help)->DisableMessage(help, index, message); });
}

ZTresult CommandApplyUIHints(void* command, void* attributes, int32_t index, void* hints)
{
    if (attributes)
        return AttribUIHints(attributes, index, hints);
    void* own = CmdQueryIfc(command, g_cmdGuids.attributes);
    if (!own)
        return ZTe_NOINTERFACE;
    const ZTresult code = AttribUIHints(own, index, hints);
    CmdRelease(own);
    return code;
}

void* CmdSysUIHintsAllocate(void* attributes, int32_t index)
{
    return CkptFrame(
        [&]() -> void* {
            void* hints = CkptInner<void*>(nullptr, [&] {
                auto* h = static_cast<CmdUIHints*>(StdAlloc(sizeof(CmdUIHints)));
                CkptArm1(0, FreeHintsArm, h);
                h->message = MsgObjectAllocate();
                if (!h->message)
                    CkptRecover(ZTe_OUTOFMEMORY);
                return XObjectAllocate("uihints.cmd", h, g_cmdGuids.uiHints);
            });
            CkptArm1(0, CmdReleaseArm, hints);
            if (!attributes)
                return hints;
            void* help = UIHelpOf(attributes);
            if (!help)
                CkptRecover(ZTe_NOINTERFACE);
            CkptArm1(1, CmdReleaseArm, help);
            CkptRecover(UIHelpTable(help)->Hints(help, index, hints));
            void* valueHints = nullptr;
            if (ZT_FAILED(UIHelpTable(help)->ValueHints(help, index, &valueHints)) || !valueHints)
                return hints;
            CmdUIHints* h = HintsOf(hints);
            h->valueHints = valueHints;
            const uint32_t flags = ValueHintsTable(valueHints)->Flags(valueHints);
            if (flags & ZTfVALHINT_POPUP) {
                h->flags |= CMDUIHINT_POPUP;
                if (!(h->flags & CMDUIHINT_CLASS)) {
                    int32_t kind = EXOKIND_OTHER;
                    if (void* a = CmdQueryIfc(attributes, g_cmdGuids.attributes)) {
                        if (ZT_FAILED(AttrTable(a)->Type(a, static_cast<uint32_t>(index), &kind)))
                            kind = EXOKIND_OTHER;
                        CmdRelease(a);
                    }
                    if (kind == EXOKIND_INTEGER)
                        Hints_Class(hints, "iPopChoice");
                    else if (kind == EXOKIND_STRING)
                        Hints_Class(hints, (flags & ZTfVALHINT_DIRECTTEXT) ? "sPresetText" : "iPopChoice");
                }
            }
            if (flags & ZTfVALHINT_ITEMFILTER)
                h->flags |= CMDUIHINT_ITEMPICK;
            return hints;
        },
        [] {
            CkptSuckCode(nullptr);
            return static_cast<void*>(nullptr);
        });
}

const CmdUIHints* CmdUIHintsRecord(void* hints)
{
    if (!hints || static_cast<const ZtEntry*>(hints)->table != &s_hintsTable)
        return nullptr;
    return HintsOf(hints);
}

ZTresult CmdUIValueHintsAllocateErr(CmdArgUI* record, void* data, void** out)
{
    if (out)
        *out = nullptr;
    if (!record)
        return ZTe_INVALIDARG;
    return CkptBoundary([&] {
        auto* v = static_cast<CmdValueHints*>(StdAlloc(sizeof(CmdValueHints)));
        CkptArm2PS(0, StdFreeArm, v, sizeof(CmdValueHints));
        v->ui = record;
        v->data = data;
        void* object = XObjectAllocate("valHint.argUI", v, g_cmdGuids.valueHints);
        if (record->uiInit)
            record->uiInit(data);
        if (out)
            *out = object;
        else
            CmdRelease(object);
    });
}

void* CmdUIValueHintsAllocate(CmdArgUI* record, void* data)
{
    void* out = nullptr;
    CmdUIValueHintsAllocateErr(record, data, &out);
    return out;
}

namespace {

template <size_t N>
ZTresult StoreWords(void* hints, void* (CmdUIHints::*field)[N], uint32_t bit,
                    std::initializer_list<void*> words)
{
    CmdUIHints* h = const_cast<CmdUIHints*>(CmdUIHintsRecord(hints));
    if (!h)
        return ZTe_INVALIDARG;
    size_t i = 0;
    for (void* w : words)
        (h->*field)[i++] = w;
    h->flags |= bit;
    return ZTe_OK;
}

} // namespace

ZTresult CmdUIHintsImageChoiceFuncs(void* hints, void* a, void* b, void* c, void* d, void* e, void* f)
{
    return StoreWords(hints, &CmdUIHints::imageChoice, CMDUIHINT_IMAGECHOICE, {a, b, c, d, e, f});
}

ZTresult CmdUIHintsImageChoiceFlags(void* hints, uint32_t flags)
{
    CmdUIHints* h = const_cast<CmdUIHints*>(CmdUIHintsRecord(hints));
    if (!h)
        return ZTe_INVALIDARG;
    h->imageChoiceFlags = flags;
    h->flags |= CMDUIHINT_IMAGEFLAGS;
    return ZTe_OK;
}

ZTresult CmdUIHintsImageChoiceThumbnailSize(void* hints, void* a, void* b, void* c, void* d)
{
    return StoreWords(hints, &CmdUIHints::thumbnailSize, CMDUIHINT_THUMBNAIL, {a, b, c, d});
}

ZTresult CmdUIHintsChannelControlFuncs(void* hints, void* a, void* b, void* c)
{
    return StoreWords(hints, &CmdUIHints::channelControl, CMDUIHINT_CHANNEL, {a, b, c});
}
