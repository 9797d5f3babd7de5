// vol_module.cpp -- the volume module's start and stop: the modules it
// needs, the semaphore of the deep shadow map pixels, the "VolRay" packet and
// the list of deep shadow maps.
#include <quillon/vol.h>

#include <sollum/module.h>
#include <sollum/mt.h>
#include <sollum/ord.h>

#include <quillon/cinema.h>

namespace {

ZtModuleCount s_module;
void* s_semaphore;
int s_packetIndex = -1;
OrdArray s_maps;

} // namespace

extern "C" {

int VolumeStartup(void)
{
    return ZtModuleStart(s_module, [] {
        ZtModuleRequire(SVecStartup, [] { SVecShutdown(); });
        ZtModuleRequire(CinemaStartup, [] { CinemaShutdown(); });
        s_semaphore = MTCreateSemaphore(1, 1);
        CkptArm0(0, [] {
            MTDestroySemaphore(s_semaphore);
            s_semaphore = nullptr;
        });
        if (VPacketOffset("sample", VRAY_PACKET) < 0)
            VPacketDefine("sample", VRAY_PACKET, nullptr, (int)sizeof(VRayPacket));
        s_packetIndex = VPacketOffset("sample", VRAY_PACKET);
        if (s_packetIndex < 0)
            CkptRecover(ZTe_FAILED);
        OrdInit(&s_maps);
    });
}

void VolumeShutdown(void)
{
    ZtModuleStop(s_module, [] {
        OrdFree(&s_maps);
        MTDestroySemaphore(s_semaphore);
        s_semaphore = nullptr;
        s_packetIndex = -1;
        CinemaShutdown();
        SVecShutdown();
    });
}

void* VolumeSemaphore(void)
{
    return s_semaphore;
}

VRayPacket* SVVolRayPacket(GenVector* vector)
{
    if (s_packetIndex < 0)
        return nullptr;
    return static_cast<VRayPacket*>(GVPacket(vector, s_packetIndex, GV_WRITE));
}

} // extern "C"
