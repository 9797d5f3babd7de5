// model.cpp -- the display-list model: reading a document, the assembly
// hierarchy with the model's box and the part names, and the part map.
#include <algorithm>
#include <deque>

#include <tallyreel/model.h>
#include <tallyreel/reader.h>
#include <tallyreel/text.h>

namespace {

// The tokens of an instance path: "/" separates, runs count as one, and
// leading or trailing separators give no empty token.
void SplitPath(std::string_view path, std::vector<std::string_view>& tokens)
{
    tokens.clear();
    size_t i = 0;
    while (i < path.size()) {
        if (path[i] == '/') {
            i++;
            continue;
        }
        size_t end = std::min(path.find('/', i), path.size());
        tokens.push_back(path.substr(i, end - i));
        i = end;
    }
}

// Extends the box by the eight corners of a part box placed by the
// transform (row vectors, single precision). An unset part box adds nothing.
void AddPlacedBox(dlBBox& box, const dlBBox& partBox, const dlXform& placement)
{
    if (!partBox.isSet())
        return;
    const float(&m)[4][4] = placement.Matrix;
    for (int corner = 0; corner < 8; corner++) {
        float p[3], q[3];
        for (int j = 0; j < 3; j++)
            p[j] = (corner >> j) & 1 ? partBox.Maximum[j] : partBox.Minimum[j];
        for (int j = 0; j < 3; j++)
            q[j] = p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j] + m[3][j];
        box.addPoint(q);
    }
}

// The configuration text as part names carry it: every double quote
// becomes "$#$".
std::string QuotesReplaced(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '"')
            out += "$#$";
        else
            out += c;
    }
    return out;
}

} // namespace

// --- dlAssemblyNode ---

dlAssemblyNode::dlAssemblyNode(dlAssemblyNode* parent)
    : Parent(parent)
{}

dlAssemblyNode::~dlAssemblyNode() = default;

// --- dlModel ---

dlModel::dlModel() = default;
dlModel::~dlModel() = default;

std::string dlModel::getComponentName(std::string_view token)
{
    size_t at = token.find('@');
    if (at == std::string_view::npos)
        return {};
    size_t dash = token.substr(0, at).rfind('-');
    if (dash == std::string_view::npos)
        return {};
    return std::string(token.substr(0, dash));
}

std::string dlModel::getOwnerName(std::string_view token)
{
    size_t at = token.find('@');
    return at == std::string_view::npos ? std::string() : std::string(token.substr(at + 1));
}

dlModel* dlModel::ReadModel(const std::string& path)
{
    return finishModel(dlReadModelFile(suAnsiToWide(path)), path);
}

dlModel* dlModel::finishModel(dlModel* made, const std::string& path)
{
    std::unique_ptr<dlModel> model(made);
    if (!model)
        return nullptr;
    model->createAssemblyHierarchy();
    model->updateSingletons();
    size_t separator = path.find_last_of("\\/");
    model->ModelName = separator == std::string::npos ? path : path.substr(separator + 1);
    if (model->IsPartDocument)
        model->updateFirstModelName(model->ModelName);
    return model.release();
}

// Pass 1 extends the box and builds the nodes with their counts; pass 2
// gives every node its instance array; pass 3 fills the arrays, links the
// instances to their nodes and names the parts (the first instance of a
// part names it). A path without a token places its instance in the root.
void dlModel::createAssemblyHierarchy()
{
    AssemblyRoot = std::make_unique<dlAssemblyNode>();
    dlAssemblyNode* root = AssemblyRoot.get();
    std::vector<dlAssemblyNode*> parents(InstanceCount);
    std::vector<std::string_view> lastTokens(InstanceCount);
    std::vector<std::string_view> tokens;

    for (int32_t i = 0; i < InstanceCount; i++) {
        const dlInstance& instance = Instances[i];
        if (instance.Part)
            AddPlacedBox(BoundingBox, instance.Part->BoundingBox, instance.Transform);
        SplitPath(instance.PathName, tokens);
        if (!tokens.empty()) {
            root->Name = getOwnerName(tokens.front());
            lastTokens[i] = tokens.back();
        }
        dlAssemblyNode* node = root;
        for (size_t k = 0; k + 1 < tokens.size(); k++) {
            node->SubtreeInstanceCount++;
            auto child = node->Children.find(tokens[k]);
            if (child == node->Children.end()) {
                auto made = std::make_unique<dlAssemblyNode>(node);
                made->Name = getComponentName(tokens[k]);
                made->Path =
                    node == root ? std::string(tokens[k]) : node->Path + "/" + std::string(tokens[k]);
                child = node->Children.emplace(std::string(tokens[k]), std::move(made)).first;
            }
            node = child->second.get();
        }
        node->SubtreeInstanceCount++;
        node->DirectInstanceCount++;
        node->Depth = tokens.empty() ? 0 : static_cast<int32_t>(tokens.size() - 1);
        parents[i] = node;
    }

    std::deque<dlAssemblyNode*> queue{root};
    while (!queue.empty()) {
        dlAssemblyNode* node = queue.front();
        queue.pop_front();
        node->NodeInstances = std::make_unique<dlInstance*[]>(node->DirectInstanceCount);
        for (auto& child : node->Children)
            queue.push_back(child.second.get());
    }

    for (int32_t i = 0; i < InstanceCount; i++) {
        dlInstance& instance = Instances[i];
        dlAssemblyNode* node = parents[i];
        node->NodeInstances[node->StoredInstanceCount++] = &instance;
        instance.Node = node;
        instance.InstanceName = std::string(lastTokens[i]);
        dlPart* part = instance.Part;
        if (part && part->Name.empty()) {
            part->ComponentName = getComponentName(instance.InstanceName);
            part->Name = "<" + QuotesReplaced(instance.ConfigurationName) + ">" + part->ComponentName;
        }
    }
}

void dlModel::updateSingletons()
{
    for (const auto& key : Parts)
        for (const auto& configuration : key.second)
            if (configuration.second->InstanceCount <= 1)
                SingletonCount++;
}

void dlModel::updateFirstModelName(std::string name)
{
    for (auto& key : Parts) {
        if (!key.second.empty()) {
            key.second.begin()->second->Name = std::move(name);
            return;
        }
    }
}

void dlModel::getAllDLParts(std::vector<dlPart*>& parts) const
{
    for (const auto& key : Parts)
        for (const auto& configuration : key.second)
            parts.push_back(configuration.second.get());
}

dlPart* dlModel::getDLPart(dlPartKey key, int32_t configuration) const
{
    auto outer = Parts.find(key);
    if (outer == Parts.end())
        return nullptr;
    auto inner = outer->second.find(configuration);
    return inner == outer->second.end() ? nullptr : inner->second.get();
}

void dlModel::addDLPart(dlPartKey key, std::unique_ptr<dlPart> part, int32_t configuration)
{
    if (part)
        Parts[key][configuration] = std::move(part);
}
