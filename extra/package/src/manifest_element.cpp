// manifest_element.cpp -- elements of a parsed manifest: the handle on one
// element, the root "package" and its items, and the walks over the items
// of one kind and over the sources of one item.
#include <tinyxml.h>

#include <package/manifest.h>

ElementVisitor::~ElementVisitor() = default;
SourceVisitor::~SourceVisitor() = default;
pv_Element::~pv_Element() = default;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

Element::Element(int32_t mode, bool flag)
    : m_pv(new pv_Element(mode, flag))
{}

Element::Element(const pv_Element& parent)
    : m_pv(new pv_Element(parent))
{}

Element::~Element()
{
    delete m_pv;
}

std::string Element::Tag() const
{
    return m_pv->node ? m_pv->node->ValueStr() : std::string();
}

std::string Element::Text() const
{
    const char* text = m_pv->node ? m_pv->node->GetText() : nullptr;
    return text ? text : "";
}

std::string Element::Attribute(const std::string& name) const
{
    const char* value = m_pv->node ? m_pv->node->Attribute(name.c_str()) : nullptr;
    return value ? value : "";
}

bool Element::HasAttribute(const std::string& name) const
{
    return m_pv->node && m_pv->node->Attribute(name.c_str()) != nullptr;
}

bool Element::HasChild(const std::string& tag) const
{
    return m_pv->node && m_pv->node->FirstChildElement(tag.c_str()) != nullptr;
}

bool Element::FirstChild(const std::string& tag, Element& out) const
{
    TiXmlElement* child = m_pv->node ? m_pv->node->FirstChildElement(tag.c_str()) : nullptr;
    if (!child)
        return false;
    out.SetNode(child);
    return true;
}

bool Element::NextSibling(const std::string& tag, Element& element) const
{
    TiXmlElement* next = element.Node() ? element.Node()->NextSiblingElement(tag.c_str()) : nullptr;
    if (!next)
        return false;
    element.SetNode(next);
    return true;
}

int Element::ChildCount() const
{
    int count = 0;
    if (m_pv->node)
        for (TiXmlElement* c = m_pv->node->FirstChildElement(); c; c = c->NextSiblingElement())
            ++count;
    return count;
}

void Element::Clear()
{
    if (m_pv->node)
        m_pv->node->Clear();
}

TiXmlHandle Element::Handle() const
{
    return TiXmlHandle(m_pv->node);
}

PackageElement::~PackageElement() = default;

void PackageElement::VisitChildren(ElementVisitor& visitor, const std::string& tag)
{
    TiXmlElement* node = Node() ? Node()->FirstChildElement(tag.c_str()) : nullptr;
    while (node) {
        bool more;
        {
            InstallableElement item(*this);
            item.SetNode(node);
            more = visitor.Visit(item);
        }
        if (!more)
            return;
        node = node->NextSiblingElement(tag.c_str());
    }
}

InstallableElement::~InstallableElement() = default;

std::string InstallableElement::Target() const
{
    Element target(Impl());
    return FirstChild("target", target) ? target.Text() : std::string();
}

void InstallableElement::VisitSources(SourceVisitor& visitor)
{
    TiXmlElement* node = Node() ? Node()->FirstChildElement("source") : nullptr;
    while (node) {
        bool more;
        {
            Element source(Impl());
            source.SetNode(node);
            more = visitor.Visit(source.Text(), source.Attribute("platform"));
        }
        if (!more)
            return;
        node = node->NextSiblingElement("source");
    }
}
