// seltools_test_util.h -- the selection tools' fixture: the command system
// over an empty configuration in a temporary folder, the scene module with
// item types "Locator" (channels a, b, c), "Camera" derived from it and
// "WideCam" derived from the camera, the polygon types and the math module,
// the module started, one scene selected and one mesh.
// BeforeEnable runs between the module's start and the configuration's
// enable (where loader classes register).
#pragma once

#include <gtest/gtest.h>

#include "system_folders.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <sollum/config.h>
#include <sollum/math.h>
#include <sollum/path.h>
#include <sollum/undo.h>
#include <sollum/zezefile.h>

#include <quillon/item.h>
#include <quillon/itempackage.h>
#include <quillon/itemtype.h>
#include <quillon/mesh.h>
#include <quillon/meshiface.h>
#include <quillon/poly.h>

#include <vantor/awin.h>
#include <vantor/cmds2start.h>
#include <vantor/sel.h>

#include <tressel/frame.h>
#include <tressel/seltools.h>

namespace seltest {

class Fixture : public ::testing::Test
{
protected:
    virtual void BeforeEnable() {}

    void SetUp() override
    {
        folder = MakeSystemFolders("seltools");
        ASSERT_FALSE(folder.empty());
        const std::string path = folder + "/user.cfg";
        std::ofstream(path)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<configuration>\n</configuration>\n";
        ConfigSetDatabase("", "", path.c_str());
        WManSetHeadless(1);
        ASSERT_EQ(CinemaStartup(), 1);
        scenesStarted = true;
        ASSERT_EQ(PolyTypeStartup(), 1);
        polysStarted = true;
        ASSERT_EQ(VMathStartup(), 1);
        mathStarted = true;
        ASSERT_EQ(IZtMeshStartup(), 1); // the mesh objects of the translations
        meshObjectsStarted = true;
        ASSERT_EQ(CinePackageDefine("Locator"), 1);
        ASSERT_EQ(CinePackageAddChannel("Locator", 1, "a", 1, nullptr, 1, "b", 1, nullptr, 1, "c", 1, nullptr,
                                        1, nullptr),
                  1);
        locator = CineDefineType(0, 0, nullptr);
        ASSERT_EQ(CinePackageDefine("Camera"), 1);
        camera = CineDefineType(0, locator, nullptr);
        ASSERT_EQ(CinePackageDefine("WideCam"), 1);
        wide = CineDefineType(0, camera, nullptr);
        ASSERT_EQ(SelToolsStartup(), 1);
        started = true;
        BeforeEnable();
        ConfigMasterEnable();
        CmdSysMasterEnable();
        UndoSysMasterEnable();
        UndoSysSetMax(-1);
        scene = CinemaCreate(0);
        ASSERT_NE(scene, nullptr);
        SelSelectCinema(scene);
        mesh = MeshCreate();
        ASSERT_NE(mesh, nullptr);
    }

    void TearDown() override
    {
        if (started)
            SelToolsShutdown();
        if (mesh)
            MeshDestroy(mesh);
        UndoSysClear();
        if (scenesStarted) {
            CinemaCleanup();
            CinemaShutdown();
        }
        if (meshObjectsStarted)
            IZtMeshShutdown();
        if (mathStarted)
            VMathShutdown();
        if (polysStarted)
            PolyTypeShutdown();
        WManSetHeadless(0);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    MeshVertex* Vertex(double x, double y = 0.0)
    {
        const double p[3] = {x, y, 0.0};
        return MeshNewVertex(mesh, p);
    }
    MeshPolygon* Face(std::vector<MeshVertex*> v)
    {
        MeshPolygon* p = MeshNewPolygon(mesh, PolyTypeCodeLookup(POLY_FACE), int(v.size()), v.data(), 0);
        MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
        return p;
    }
    // A quad over four new vertices.
    MeshPolygon* Quad(std::vector<MeshVertex*>* out = nullptr)
    {
        std::vector<MeshVertex*> v = {Vertex(0, 0), Vertex(1, 0), Vertex(1, 1), Vertex(0, 1)};
        if (out)
            *out = v;
        // A quad that could not be made (a vertex, or the polygon) stops
        // the test: what follows selects its elements.
        MeshPolygon* quad = Face(v);
        if (!quad)
            throw std::runtime_error("the quad was not made");
        return quad;
    }

    std::string folder;
    bool scenesStarted = false, polysStarted = false, mathStarted = false, meshObjectsStarted = false;
    bool started = false;
    int32_t locator = 0, camera = 0, wide = 0;
    Cinema* scene = nullptr;
    Mesh* mesh = nullptr;
};

// The packets of a type, oldest first, copied.
template <class P>
std::vector<P> Selected(uint32_t type)
{
    std::vector<P> out;
    void* packet = nullptr;
    void* at = nullptr;
    do {
        at = SelScanElementsLoop(at, type, &packet);
        if (packet)
            out.push_back(*static_cast<P*>(packet));
    } while (at);
    return out;
}

} // namespace seltest
