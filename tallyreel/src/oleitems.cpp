// oleitems.cpp -- the OLE items.
//
// Sections: documents and containers; the client item; the item classes;
// reading "OleItems".
#include <algorithm>
#include <new>

#include <tallyreel/doccache.h>
#include <tallyreel/file.h>
#include <tallyreel/oleitems.h>
#include <tallyreel/runtime.h>
#include <tallyreel/storage.h>

namespace {

CString FileNameOf(const CArchive& ar)
{
    return ar.GetFile() ? ar.GetFile()->GetFilePath() : CString();
}

} // namespace

// ---- documents and containers

CDocument::CDocument() = default;
CDocument::~CDocument() = default;

bool CDocument::IsModified() const
{
    return m_bModified;
}

void CDocument::SetModifiedFlag(bool modified)
{
    m_bModified = modified;
}

COleDocument::COleDocument() = default;

COleDocument::~COleDocument()
{
    for (CDocItem* item : m_items)
        item->m_pDocument = nullptr;
}

void COleDocument::AddItem(CDocItem* item)
{
    if (item->m_pDocument == this)
        return;
    if (item->m_pDocument)
        item->m_pDocument->RemoveItem(item);
    item->m_pDocument = this;
    m_items.push_back(item);
}

void COleDocument::RemoveItem(CDocItem* item)
{
    auto it = std::find(m_items.begin(), m_items.end(), item);
    if (it == m_items.end())
        return;
    m_items.erase(it);
    item->m_pDocument = nullptr;
}

COleClientItem* COleDocument::findItem(uint32_t number) const
{
    for (CDocItem* item : m_items)
        if (auto* client = dynamic_cast<COleClientItem*>(item); client && client->itemNumber == number)
            return client;
    return nullptr;
}

ILDLOleDocumentContainer::ILDLOleDocumentContainer(const std::shared_ptr<suDocStorage_c>& storage)
    : m_storage(storage)
{
    storage->setDocument(this);
    m_rootStorage = storage->rootHandle();
    m_bCompoundFile = true;
}

ILDLOleDocumentContainer::~ILDLOleDocumentContainer()
{
    if (std::shared_ptr<suDocStorage_c> storage = m_storage.lock(); storage && storage->document() == this)
        storage->setDocument(nullptr);
}

bool ILDLOleDocumentContainer::IsModified() const
{
    return m_bModified;
}

void ILDLOleDocumentContainer::SetModifiedFlag(bool modified)
{
    m_bModified = modified;
}

// ---- the client item

const CRuntimeClass CDocItem::classCDocItem = {"CDocItem", 0, nullptr, &CObject::classCObject};
const CRuntimeClass* CDocItem::GetRuntimeClass() const
{
    return &classCDocItem;
}

CDocItem::~CDocItem()
{
    if (m_pDocument)
        m_pDocument->RemoveItem(this);
}

const CRuntimeClass COleClientItem::classCOleClientItem = {"COleClientItem", 0, nullptr,
                                                           &CDocItem::classCDocItem};
const CRuntimeClass* COleClientItem::GetRuntimeClass() const
{
    return &classCOleClientItem;
}

COleDocument& COleClientItem::joinContainer(CArchive& ar)
{
    auto* container = dynamic_cast<COleDocument*>(ar.m_pDocument);
    if (!container)
        throw CArchiveException(CArchiveException::badClass, FileNameOf(ar),
                                std::string("An item of class \"") + GetRuntimeClass()->m_lpszClassName
                                    + "\" is read outside an OLE container.");
    container->AddItem(this);
    return *container;
}

void COleClientItem::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    COleDocument& container = joinContainer(ar);
    ar >> itemNumber >> drawAspect;
    bool aspectKnown = drawAspect == 1 || drawAspect == 2 || drawAspect == 4 || drawAspect == 8;
    COleClientItem* same = itemNumber ? container.findItem(itemNumber) : nullptr;
    if (itemNumber == 0 || !aspectKnown || (same && same != this))
        throw CArchiveException(CArchiveException::genericException, FileNameOf(ar),
                                "An OLE item has no valid number or draw aspect.");
}

// ---- the item classes

TR_IMPLEMENT_SERIAL(RectItemFamTabData_c, CObject, 0)
TR_IMPLEMENT_SERIAL(CBaseRectItem, COleClientItem, 0)
TR_IMPLEMENT_SERIAL(CRectItem, CBaseRectItem, 0)
TR_IMPLEMENT_SERIAL(CEditBomItem, CRectItem, 0)
TR_IMPLEMENT_SERIAL(CVisioItem, CRectItem, 0)
TR_IMPLEMENT_SERIAL(CWordRectItem, CRectItem, 0)

void RectItemFamTabData_c::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    for (uint32_t& v : values)
        ar >> v;
}

void CBaseRectItem::Serialize(CArchive& ar)
{
    if (ar.IsLoading())
        joinContainer(ar);
}

CRectItem::~CRectItem()
{
    suDeleteObject(familyTable);
}

void CRectItem::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    COleClientItem::Serialize(ar);
    const uint32_t v = suLoadingVersion(ar);
    const bool f = ar.m_versionRecord && (ar.m_versionRecord->flags & 1) != 0;
    auto from = [&](uint32_t version) { return f || v >= version; };
    if (!from(739))
        return;

    uint16_t marker;
    ar >> marker;
    firstCorner.serializeInPoint(ar);
    secondCorner.serializeInPoint(ar);
    thirdPoint.serializeInPoint(ar);
    if (!from(1037))
        thirdPoint = gcVec3_c(-1, -1, 0);
    ar >> firstValue >> itemFlags;
    if (marker != 0x5500)
        throw CArchiveException(CArchiveException::genericException, FileNameOf(ar),
                                "An OLE item has no item marker.");
    if (from(814))
        ar >> secondValue;
    if (from(1037)) {
        double a, b;
        ar >> a >> b;
        secondDouble = a;
        firstDouble = b;
    }
    if (from(1702)) {
        suDeleteObject(familyTable);
        familyTable = nullptr;
        familyTable = ar.readObject<RectItemFamTabData_c>();
    }
    if (from(2580))
        ar >> text;
    if (from(2756))
        ar >> value11;
    if (v >= 3871) {
        ar >> skippedBytes;
        ar.checkCount(skippedBytes, 1);
        uint8_t scratch[4096];
        for (uint32_t left = skippedBytes; left > 0;) {
            uint32_t n = std::min<uint32_t>(left, sizeof scratch);
            ar.ReadExact(scratch, n);
            left -= n;
        }
    }

    itemFlags &= ~0x4000;
    if (itemFlags & 0x2000)
        SetLinkUpdateOptions(OLEUPDATE_ONCALL);
    if (!f && v <= 1008)
        itemFlags &= ~0x3100;
    if (!f && v < 716)
        itemFlags &= ~0x200;
}

// ---- reading "OleItems"

ILDLOleDocumentContainer* dlReadOleItems(const CString& path)
{
    suLibraryLock lock;
    try {
        std::shared_ptr<suDocStorage_c> storage = suDocStorageCache::open(path, false);
        if (!storage || !storage->rootStorage())
            return nullptr;
        unsigned v = storage->modelVersion();
        if (v == 0)
            v = storage->displayListVersion();
        if (!storage->openStream(0, u"Contents", 0, 0))
            return nullptr;
        if (!storage->openStream(0, u"OleItems", 1, 0)) {
            storage->closeSubStorage();
            return nullptr;
        }
        std::unique_ptr<ILDLOleDocumentContainer> container;
        {
            CArchive* ar = storage->archive();
            suArchiveVersionMap registration(ar);
            registration.version = v;
            container = std::make_unique<ILDLOleDocumentContainer>(storage);
            try {
                int32_t n;
                *ar >> n;
                for (int32_t i = 0; i < n; i++)
                    ar->readObject<CDocItem>();
                container->keepItems(ar->loadTable());
            } catch (const CException&) {
                container.reset();
            } catch (const std::bad_alloc&) {
                container.reset();
            }
        }
        storage->closeStream();
        storage->closeSubStorage();
        return container.release();
    } catch (const CException&) {
    } catch (const std::bad_alloc&) {}
    return nullptr;
}
