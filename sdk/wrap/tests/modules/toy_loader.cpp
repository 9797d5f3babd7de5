// toy_loader.cpp -- a plug-in module serving the toy scene loader
// (toy_scene.h) as "toyscene", a loader of class "scene" for "*.toy" files.
#include <ztwrap/scene.h>

#include "toy_scene.h"

namespace {

constexpr ZtTagEntry kTags[] = {{"loader.classList", "scene", nullptr},
                                {"loader.dosPattern", "*.toy", nullptr},
                                {"server.username", "Toy Scene", nullptr},
                                {nullptr, nullptr, nullptr}};

class ToyLoader : public toyscene::Loader, public CZtImpl_TagTable<kTags>
{};

} // namespace

void ZtModuleInit()
{
    auto* loader = new CZtPolymorph<ToyLoader>;
    loader->addInterface(ZtLoaderInterface<ToyLoader>());
    loader->addInterface(ZtTagDescriptionInterface<ToyLoader>());
    ZtAddServer("toyscene", loader);
}
