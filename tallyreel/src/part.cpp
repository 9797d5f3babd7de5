// part.cpp -- boxes, faces, bodies, instances and parts, with the grouping
// of a part's instances by look.
#include <algorithm>
#include <cmath>

#include <tallyreel/part.h>

namespace {

// The look of a before that of b: fewer decals first; then the first pair of
// different decal objects, the later-made one first; then the override
// material (none before one, two by the material ordering).
bool AppearsBefore(const dlInstance& a, const dlInstance& b)
{
    if (a.Decals.size() != b.Decals.size())
        return a.Decals.size() < b.Decals.size();
    for (size_t i = 0; i < a.Decals.size(); i++)
        if (a.Decals[i] != b.Decals[i])
            return b.Decals[i]->serial() < a.Decals[i]->serial();
    if (a.OverrideMaterial && b.OverrideMaterial)
        return *a.OverrideMaterial < *b.OverrideMaterial;
    return !a.OverrideMaterial && b.OverrideMaterial;
}

// The first entry, in creation order, whose key has the instance's look.
dlAppearanceGroup* FindLook(std::vector<dlAppearanceGroup>& looks, const dlInstance& instance)
{
    for (dlAppearanceGroup& look : looks)
        if (!AppearsBefore(*look.Key, instance) && !AppearsBefore(instance, *look.Key))
            return &look;
    return nullptr;
}

} // namespace

// --- dlBBox ---

void dlBBox::addPoint(const float* point)
{
    for (int i = 0; i < 3; i++) {
        if (Minimum[i] > point[i])
            Minimum[i] = point[i];
        if (Maximum[i] < point[i])
            Maximum[i] = point[i];
    }
    Radius = -1;
}

float dlBBox::getRadius()
{
    if (Radius >= 0)
        return Radius;
    float sum = 0;
    for (int i = 0; i < 3; i++) {
        float half = (Maximum[i] - Minimum[i]) * 0.5f;
        sum += half * half;
    }
    Radius = std::sqrt(sum);
    return Radius;
}

int32_t dlBBox::isSet() const
{
    for (int i = 0; i < 3; i++)
        if (Minimum[i] != Unset || Maximum[i] != -Unset)
            return 1;
    return 0;
}

double dlBBox::getDiagonalLength() const
{
    double sum = 0;
    for (int i = 0; i < 3; i++) {
        double d = double(Maximum[i]) - double(Minimum[i]);
        sum += d * d;
    }
    return std::sqrt(sum);
}

// --- faces, bodies, instances ---

dlFace::dlFace() = default;
dlFace::~dlFace() = default;

void dlFace::addDecal(std::shared_ptr<dlDecal> decal)
{
    if (decal)
        Decals.push_back(std::move(decal));
}

dlBody::dlBody() = default;
dlBody::~dlBody() = default;

dlInstance::dlInstance() = default;
dlInstance::~dlInstance() = default;

void dlInstance::addDecal(std::shared_ptr<dlDecal> decal)
{
    if (decal)
        Decals.push_back(std::move(decal));
}

dlDecalList dlInstance::getDecalList(int32_t faceId) const
{
    dlDecalList out;
    for (const auto& decal : Decals)
        if (decal->FaceId == faceId)
            out.push_back(decal);
    return out;
}

// --- dlPart ---

dlPart::dlPart() = default;
dlPart::~dlPart() = default;

void dlPart::addAssociatedInstance(dlInstance* instance)
{
    if (!instance)
        return;
    if (dlAppearanceGroup* group = FindLook(AppearanceGroups, *instance)) {
        group->Instances.push_back(instance);
        return;
    }
    dlAppearanceGroup group;
    group.Key = instance;
    group.Instances.push_back(instance);
    group.PersistentId = static_cast<int32_t>(AppearanceGroups.size());
    AppearanceGroups.push_back(std::move(group));
}

dlAppearanceGroup& dlPart::lookEntry(const dlInstance* instance)
{
    if (dlAppearanceGroup* group = FindLook(AppearanceGroups, *instance))
        return *group;
    if (dlAppearanceGroup* look = FindLook(UngroupedLooks, *instance))
        return *look;
    dlAppearanceGroup& look = UngroupedLooks.emplace_back();
    look.Key = instance;
    look.ItemId = 0;
    return look;
}

int32_t dlPart::getAssociatedItemID(const dlInstance* instance)
{
    return lookEntry(instance).ItemId;
}

void dlPart::setAssociatedItemID(const dlInstance* instance, int32_t id)
{
    lookEntry(instance).ItemId = id;
}

int32_t dlPart::getAssociatedPersistentID(const dlInstance* instance)
{
    return lookEntry(instance).PersistentId;
}
