// libFuzzer target of the manifest reader: any bytes as "index.xml". The
// nesting bound must never fall short of the depth the parser builds, a
// deep manifest must be refused before parsing, and the walks must visit
// whatever items and sources the parser produced.
//
//   scripts/fuzz.sh                          (all targets, fixed run count)
//   build/fuzz/bin/package_manifest_fuzz extra/package/fuzz/seeds
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include <tinyxml.h>

#include <package/manifest.h>

namespace {

int Depth(const TiXmlNode* node)
{
    int deepest = 0;
    for (const TiXmlNode* c = node->FirstChild(); c; c = c->NextSibling())
        if (c->ToElement()) {
            const int d = 1 + Depth(c);
            deepest = d > deepest ? d : deepest;
        }
    return deepest;
}

class Sources : public SourceVisitor
{
public:
    bool Visit(const std::string& source, const std::string& platform) override
    {
        seen += source.size() + platform.size();
        return true;
    }
    size_t seen = 0;
};

class Items : public ElementVisitor
{
public:
    bool Visit(Element& item) override
    {
        auto& installable = static_cast<InstallableElement&>(item);
        seen += installable.Target().size() + installable.Name().size();
        installable.VisitSources(sources);
        return installable.HasSource() && installable.HasTarget();
    }
    size_t seen = 0;
    Sources sources;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int bound = ManifestNesting(text.data(), text.size());
    if (bound <= kManifestMaxNesting) {
        // The same text through the parser directly: its tree is never
        // deeper than the bound.
        std::string padded = text.substr(0, text.find('\0'));
        padded.append(4, '\0');
        TiXmlDocument document;
        document.Parse(padded.c_str(), nullptr, TIXML_ENCODING_UTF8);
        if (Depth(&document) > bound)
            abort();
    }
    PackageElement root(0);
    File file(0);
    if (file.Parse(text, root)) {
        if (bound > kManifestMaxNesting)
            abort(); // a deep manifest is never parsed
        Items items;
        root.VisitAssets(items);
        root.VisitConfigs(items);
        root.VisitScripts(items);
        root.VisitPlugins(items);
        root.VisitKits(items);
    }
    return 0;
}
