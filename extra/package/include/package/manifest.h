// manifest.h -- the manifest "index.xml" of a content package as the
// package loader reads it, and the small class library it is read through.
//
// The manifest is a "package" element (the first top-level element of that
// tag) whose children are the items to install: "asset", "config",
// "plugin", "script" and "kit". Each item has "source" children (archive
// entries, or for a kit the beginning of the names of the entries to take;
// an optional "platform" attribute restricts a source to one system) and a
// first "target" child (where it goes below its install folder). Tags and
// attribute names compare exactly. Any "version" or "xmlns" is ignored.
//
//   PackageElement root(0);
//   File file(0);
//   if (file.Parse(text, root)) root.VisitAssets(visitor);
//
// Ownership: a File owns its document; elements only point into it, so every
// element bound into a document must be gone, or unused, before its File
// is destroyed. The walks hand a visitor an element or texts that live
// only for the call. Nothing here is shared between threads.
//
// The parser recurses once per nesting level, so a manifest nested deeper
// than kManifestMaxNesting elements is refused before it is parsed, and one
// larger than kManifestMaxBytes is not read.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

class TiXmlDocument;
class TiXmlElement;
class TiXmlHandle;

constexpr int kManifestMaxNesting = 256;
constexpr size_t kManifestMaxBytes = size_t(16) << 20;

// The deepest element nesting the parser would reach for the text (up to
// its first NUL byte), or more: a bound that never falls short of it.
int ManifestNesting(const char* text, size_t size);

// Space, horizontal tab and line feed (not the carriage return).
bool IsBlank(char c);

class Element;

// Called for each item of one kind; false stops the walk.
class ElementVisitor
{
public:
    virtual ~ElementVisitor();
    virtual bool Visit(Element& item) = 0;
};

// Called for each source of one item with its text and platform (empty when
// absent); false stops the walk.
class SourceVisitor
{
public:
    virtual ~SourceVisitor();
    virtual bool Visit(const std::string& source, const std::string& platform) = 0;
};

// The private object of an Element.
class pv_Element
{
public:
    pv_Element(int32_t mode, bool flag)
        : mode(mode)
        , flag(flag)
    {}
    // The child context of a parent: unbound, its mode, integer and flag,
    // and one level deeper.
    explicit pv_Element(const pv_Element& parent)
        : mode(parent.mode)
        , integer(parent.integer)
        , flag(parent.flag)
        , depth(parent.depth + 1)
    {}
    virtual ~pv_Element();

    int32_t mode;
    TiXmlElement* node = nullptr; // not owned
    int32_t integer = 0;
    bool flag;
    int32_t depth = 0;
};

class Element
{
public:
    // An unbound root.
    Element(int32_t mode, bool flag);
    // An unbound child context of a parent.
    explicit Element(const pv_Element& parent);
    virtual ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    std::string Tag() const;
    // The value of the first child node when it is text, else empty.
    std::string Text() const;
    std::string Attribute(const std::string& name) const;
    bool HasAttribute(const std::string& name) const;
    bool HasChild(const std::string& tag) const;
    // Binds out to the first child element of that tag; false (out
    // untouched) when there is none.
    bool FirstChild(const std::string& tag, Element& out) const;
    // Rebinds element to its next sibling of that tag; false (element
    // untouched) when it is unbound or none follows.
    bool NextSibling(const std::string& tag, Element& element) const;
    int ChildCount() const;
    // Deletes every child node of the bound node from the document.
    void Clear();

    TiXmlElement* Node() const { return m_pv->node; }
    void SetNode(TiXmlElement* node) { m_pv->node = node; }
    TiXmlHandle Handle() const;
    int32_t Mode() const { return m_pv->mode; }
    pv_Element& Impl() const { return *m_pv; }

private:
    pv_Element* m_pv;
};

class PackageElement : public Element
{
public:
    explicit PackageElement(int32_t mode)
        : Element(mode, true)
    {}
    ~PackageElement() override;

    void VisitAssets(ElementVisitor& visitor) { VisitChildren(visitor, "asset"); }
    void VisitConfigs(ElementVisitor& visitor) { VisitChildren(visitor, "config"); }
    void VisitPlugins(ElementVisitor& visitor) { VisitChildren(visitor, "plugin"); }
    void VisitScripts(ElementVisitor& visitor) { VisitChildren(visitor, "script"); }
    void VisitKits(ElementVisitor& visitor) { VisitChildren(visitor, "kit"); }
    // Visits the child elements of the tag in document order, each bound to
    // an InstallableElement, until the visitor answers false.
    void VisitChildren(ElementVisitor& visitor, const std::string& tag);
};

class InstallableElement : public Element
{
public:
    explicit InstallableElement(Element& parent)
        : Element(parent.Impl())
    {}
    ~InstallableElement() override;

    bool HasSource() const { return HasChild("source"); }
    bool HasTarget() const { return HasChild("target"); }
    // The text of the first "target" child; empty when there is none.
    std::string Target() const;
    std::string Name() const { return Attribute("name"); }
    // Visits the "source" children in document order until the visitor
    // answers false.
    void VisitSources(SourceVisitor& visitor);
};

// The private object of a File.
class pv_File
{
public:
    explicit pv_File(int32_t mode);
    virtual ~pv_File();
    pv_File(const pv_File&) = delete;
    pv_File& operator=(const pv_File&) = delete;

    // Mode 0: the document parsed from the file at path (at most
    // kManifestMaxBytes); whether it parsed. Other modes: false.
    bool Load(const std::string& path);
    // Mode 0: the document parsed from the text; whether it parsed.
    bool Parse(const std::string& text);

    TiXmlDocument* document = nullptr; // owned
    int32_t mode;                      // 0 read, 1 write
};

class File
{
public:
    explicit File(int32_t mode);
    virtual ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Reads the file (mode 0) and binds root to the first top-level
    // "package" element; false, root untouched, when there is none (a
    // missing, unreadable, too large or too deeply nested file too).
    bool Load(const std::string& path, PackageElement& root);
    // The same for a manifest already in memory (what the loader uses).
    bool Parse(const std::string& text, PackageElement& root);
    // Mode 1: the declaration and an empty root "package" version "5",
    // root bound to it; mode 2: true, nothing done; other modes: false.
    bool Create(const std::string& path, PackageElement& root);
    // Writes the document; false when there is none or the write fails.
    bool Save(const std::string& path);

private:
    bool BindRoot(PackageElement& root);

    std::string m_path;
    pv_File* m_pv;
};
