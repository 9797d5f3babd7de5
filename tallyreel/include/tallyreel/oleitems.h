// oleitems.h -- the OLE items of a document: the stream "OleItems" of the
// sub-storage "Contents", read into an OLE document container that lives as
// long as the document reader.
//
// The container and the client item are a minimal layer of our own: a
// document with a modified flag, a container that lists its items and holds
// the document's root storage, and a client item whose own stored part is
//   uint32 item number   1 or more, unique in the container
//   uint16 draw aspect   1 content, 2 thumbnail, 4 icon or 8 print
// (anything else is the generic archive exception). The item's OLE data
// would live in the root storage; nothing here opens or draws it.
//
// The item classes are registered document classes, so any reader of
// registered classes may meet them, but they read only inside a container:
// an archive whose document is no container makes them throw bad class.
// Items and container know each other; whichever goes first unlinks itself.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <tallyreel/archive.h>
#include <tallyreel/export.h>
#include <tallyreel/geom.h>
#include <tallyreel/object.h>
#include <tallyreel/text.h>

class cfbStorage;
class suDocStorage_c;
class CDocItem;
class COleClientItem;

// The document an archive names (CArchive::m_pDocument).
class TALLYREEL_API CDocument
{
public:
    CDocument();
    virtual ~CDocument();
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;
    virtual bool IsModified() const;
    virtual void SetModifiedFlag(bool modified = true);

protected:
    bool m_bModified = false;
};

class TALLYREEL_API COleDocument : public CDocument
{
public:
    COleDocument();
    ~COleDocument() override;

    void AddItem(CDocItem* item);
    void RemoveItem(CDocItem* item);
    const std::vector<CDocItem*>& items() const { return m_items; }
    // The client item of that number, or null.
    COleClientItem* findItem(uint32_t number) const;
    const std::shared_ptr<cfbStorage>& rootStorage() const { return m_rootStorage; }
    // Set when the document is kept in a compound file.
    bool compoundFile() const { return m_bCompoundFile; }

protected:
    std::shared_ptr<cfbStorage> m_rootStorage;
    bool m_bCompoundFile = false;

private:
    std::vector<CDocItem*> m_items;
};

// An item of a document; not made from streams by itself.
class TALLYREEL_API CDocItem : public CObject
{
public:
    ~CDocItem() override;
    static const CRuntimeClass classCDocItem;
    static const CRuntimeClass* staticClass() { return &classCDocItem; }
    const CRuntimeClass* GetRuntimeClass() const override;
    COleDocument* GetDocument() const { return m_pDocument; }

private:
    friend class COleDocument;
    COleDocument* m_pDocument = nullptr;
};

// Link update options.
enum { OLEUPDATE_ALWAYS = 1, OLEUPDATE_ONCALL = 3 };

class TALLYREEL_API COleClientItem : public CDocItem
{
public:
    static const CRuntimeClass classCOleClientItem;
    static const CRuntimeClass* staticClass() { return &classCOleClientItem; }
    const CRuntimeClass* GetRuntimeClass() const override;
    // Loading: joins the archive's container and reads the item's own part.
    void Serialize(CArchive& ar) override;
    void SetLinkUpdateOptions(int option) { m_linkUpdate = option; }
    int GetLinkUpdateOptions() const { return m_linkUpdate; }

    uint32_t itemNumber = 0;
    uint16_t drawAspect = 1;

protected:
    // The archive's container, joined; bad class when the archive has none.
    COleDocument& joinContainer(CArchive& ar);

private:
    int m_linkUpdate = OLEUPDATE_ALWAYS;
};

// Four numbers of the family table an item shows.
class TALLYREEL_API RectItemFamTabData_c : public CObject
{
    TR_DECLARE_SERIAL(RectItemFamTabData_c)
public:
    void Serialize(CArchive& ar) override;
    uint32_t values[4] = {};
};

class TALLYREEL_API CBaseRectItem : public COleClientItem
{
    TR_DECLARE_SERIAL(CBaseRectItem)
public:
    // Joins the container and reads nothing.
    void Serialize(CArchive& ar) override;

    int32_t itemFlags = 0;
    double firstDouble = 0, secondDouble = 0;
};

class TALLYREEL_API CRectItem : public CBaseRectItem
{
    TR_DECLARE_SERIAL(CRectItem)
public:
    ~CRectItem() override;
    // The client item's part, then the item's fields of the stream's version.
    void Serialize(CArchive& ar) override;

    std::vector<uint8_t> cachedPicture; // never filled: nothing draws the items
    int32_t firstValue = 0, secondValue = 0;
    gcVec3_c firstCorner, secondCorner, thirdPoint;
    RectItemFamTabData_c* familyTable = nullptr; // owned (suDeleteObject)
    CString text;
    uint32_t value11 = 0;
    uint32_t skippedBytes = 0; // the size of the dropped trailing bytes
};

class TALLYREEL_API CEditBomItem : public CRectItem
{
    TR_DECLARE_SERIAL(CEditBomItem)
public:
    int32_t bomValue = 0;
};

class TALLYREEL_API CVisioItem : public CRectItem
{
    TR_DECLARE_SERIAL(CVisioItem)
public:
    int32_t visioValue = 0;
};

class TALLYREEL_API CWordRectItem : public CRectItem
{
    TR_DECLARE_SERIAL(CWordRectItem)
};

// The container of one document's OLE items. Made for a document storage,
// it becomes the document of that storage's archives (until it goes) and
// holds the root storage and the load table of the items.
class TALLYREEL_API ILDLOleDocumentContainer : public COleDocument
{
public:
    explicit ILDLOleDocumentContainer(const std::shared_ptr<suDocStorage_c>& storage);
    ~ILDLOleDocumentContainer() override;
    bool IsModified() const override;
    void SetModifiedFlag(bool modified = true) override;
    // Keeps the objects of the stream the items were read from.
    void keepItems(std::shared_ptr<suLoadTable> table) { m_table = std::move(table); }

private:
    std::weak_ptr<suDocStorage_c> m_storage;
    std::shared_ptr<suLoadTable> m_table;
};

// Reads the list of "OleItems" (registered at the model version, or the
// display-list version when that is 0) into a new container owned by the
// caller; null, silently, when the document, "Contents" or "OleItems" is
// missing or an item does not read.
TALLYREEL_API ILDLOleDocumentContainer* dlReadOleItems(const CString& path);
