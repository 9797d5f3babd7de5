// Transform evaluation: "localMatrix" and "worldMatrix" of 10,000 locators
// with five transforms each (scale, shear, rotation, translation, and a
// second translation), evaluated again each round: a new X of the second
// translation is written into the evaluation's cache, so its matrix, the
// local and the world matrix are computed again, against a plain loop of
// the same 4x4 products over the same matrices. Counters are matrices per
// second (two per locator: local and world).
#include <benchmark/benchmark.h>

#include <ztscene.h>

#include <vector>

#include <sollum/ckpt.h>
#include <sollum/mathmatrix.h>
#include <sollum/ord.h>
#include <sollum/undo.h>
#include <sollum/xcom.h>

#include <quillon/action.h>
#include <quillon/cinema.h>
#include <quillon/eval.h>
#include <quillon/evalmod.h>
#include <quillon/iloc.h>
#include <quillon/item.h>
#include <quillon/xfrm.h>

namespace {

constexpr int kLocators = 10000;

struct LocatorScene
{
    LocatorScene()
    {
        CkptInitialize();
        ILocatorStartup();
        UndoSuspendBegin();
        scene = CinemaCreate(ILOC_TYPE_SCENE);
        CineAction* setup = CineActionGetDefault(scene, 0);
        for (int i = 0; i < kLocators; ++i) {
            CineItem* item = CineItemCreate(scene, ILOC_TYPE_LOCATOR);
            items.push_back(item);
            const double f = 0.001 * i;
            auto set = [&](CineItem* t, double x, double y, double z) {
                CineActionSetConstant(setup, t, XFRM_CHAN_VALUE, x);
                CineActionSetConstant(setup, t, XFRM_CHAN_VALUE + 1, y);
                CineActionSetConstant(setup, t, XFRM_CHAN_VALUE + 2, z);
            };
            set(XfrmAddStdTransform(item, XFRM_SCALE), 1.0 + f, 2.0, 0.5);
            set(XfrmAddStdTransform(item, XFRM_SHEAR), 0.1, f, 0.2);
            set(XfrmAddStdTransform(item, XFRM_ROTATION), f, 0.2, 0.3);
            set(XfrmAddStdTransform(item, XFRM_TRANSLATION), f, 1.0, 2.0);
            CineItem* moving = XfrmAddTransformItem(item, ILOC_TYPE_TRANSLATION);
            set(moving, 0.0, f, 0.0);
            movers.push_back(CineItemAsXObject(moving));
        }
        UndoSuspendEnd();
        // The same matrices for the plain loop, taken from one evaluation.
        CineEval* c = Fresh();
        for (CineItem* item : items) {
            OrdArray list;
            OrdInit(&list);
            XfrmGetTransformArray(item, &list);
            for (uint32_t k = 0; k < list.count; ++k) {
                matrices.emplace_back();
                Matrix4Copy(matrices.back().m,
                            static_cast<const double*>(CineEvalChannelVal(
                                c, static_cast<CineItem*>(list.items[k]), XFRM_CHAN_MATRIX)));
            }
            OrdFree(&list);
        }
        CineEvalDestroy(c);
    }
    ~LocatorScene()
    {
        UndoSysClear();
        CinemaCleanup();
        ILocatorShutdown();
    }
    CineEval* Fresh()
    {
        CineEval* c = CineEvalCreateSpecial(scene, 1);
        CineEvalSetAction(c, CineActionGetDefault(scene, 9));
        CinemaEvaluate(c);
        return c;
    }

    struct M
    {
        double m[16];
    };
    Cinema* scene = nullptr;
    std::vector<CineItem*> items;
    std::vector<void*> movers; // the second translation of each item (its object)
    std::vector<M> matrices;   // five per locator, in list order
};

LocatorScene& Locators()
{
    static LocatorScene s;
    return s;
}

void BM_XfrmEvaluateLocalAndWorld(benchmark::State& state)
{
    LocatorScene& s = Locators();
    CineEval* c = s.Fresh();
    auto* driver = static_cast<IZtChannelWrite*>(CineEvalGetDriver(c));
    double sum = 0.0;
    double x = 0.0;
    for (auto _ : state) {
        x += 1e-6;
        for (size_t i = 0; i < s.items.size(); ++i) {
            driver->table->Double(driver, s.movers[i], XFRM_CHAN_VALUE, x);
            sum += static_cast<const double*>(CineEvalChannelVal(c, s.items[i], XFRMCORE_LOCAL))[12];
            sum += static_cast<const double*>(CineEvalChannelVal(c, s.items[i], XFRMCORE_WORLD))[13];
        }
    }
    XObjectRelease(driver);
    CineEvalDestroy(c);
    benchmark::DoNotOptimize(sum);
    state.counters["matrices/s"] = benchmark::Counter(
        2.0 * kLocators * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_XfrmEvaluateLocalAndWorld)->Unit(benchmark::kMillisecond);

// The reference: each transform's matrix built from its values, the five
// composed into the local matrix, and the world matrix composed from its
// three parts, as evaluation does, in a plain loop.
void BM_PlainMatrixProducts(benchmark::State& state)
{
    LocatorScene& s = Locators();
    std::vector<LocatorScene::M> built(s.matrices.size());
    double sum = 0.0;
    for (auto _ : state) {
        for (size_t i = 0; i < s.matrices.size(); ++i)
            Matrix4Copy(built[i].m, s.matrices[i].m);
        for (size_t i = 0; i < s.items.size(); ++i) {
            Matrix4 local, world;
            Matrix4Ident(local);
            for (size_t k = 0; k < 5; ++k)
                Matrix4Compose(local, built[5 * i + k].m);
            Matrix4Ident(world);
            Matrix4 scale, rotation, position;
            Matrix4Ident(scale);
            Matrix4Ident(rotation);
            Matrix4Ident(position);
            Matrix4SetTranslation(position, local + 12);
            for (const double* part : {scale, rotation, position})
                Matrix4Compose(world, part);
            sum += local[12] + world[13];
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["matrices/s"] = benchmark::Counter(
        2.0 * kLocators * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainMatrixProducts)->Unit(benchmark::kMillisecond);

} // namespace
