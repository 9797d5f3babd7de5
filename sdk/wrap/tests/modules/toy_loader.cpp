// toy_loader.cpp -- a plug-in module serving the toy scene loader and saver
// (toy_scene.h) as "toyscene": a loader of class "scene" for "*.toy" files
// and a saver whose output class is "scene".
#include <ztwrap/scene.h>

#include "toy_scene.h"

namespace {

constexpr ZtTagEntry kLoaderTags[] = {{"loader.classList", "scene", nullptr},
                                      {"loader.dosPattern", "*.toy", nullptr},
                                      {"server.username", "Toy Scene", nullptr},
                                      {nullptr, nullptr, nullptr}};
constexpr ZtTagEntry kSaverTags[] = {{"saver.outClass", "scene", nullptr},
                                     {"saver.dosType", "toy", nullptr},
                                     {"server.username", "Toy Scene", nullptr},
                                     {nullptr, nullptr, nullptr}};

class ToyLoader : public toyscene::Loader, public CZtImpl_TagTable<kLoaderTags>
{};

class ToySaver : public toyscene::Saver, public CZtImpl_TagTable<kSaverTags>
{};

} // namespace

void ZtModuleInit()
{
    auto* loader = new CZtPolymorph<ToyLoader>;
    loader->addInterface(ZtLoaderInterface<ToyLoader>());
    loader->addInterface(ZtTagDescriptionInterface<ToyLoader>());
    ZtAddServer("toyscene", loader);

    auto* saver = new CZtPolymorph<ToySaver>;
    saver->addInterface(ZtSaverInterface<ToySaver>());
    saver->addInterface(ZtTagDescriptionInterface<ToySaver>());
    ZtAddServer("toyscene", saver);
}
