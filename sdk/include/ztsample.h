/*
 * ztsample.h -- the packets of the render sample vector as plug-ins see
 * them: one plain C struct per packet of category "sample" that the vector
 * system declares, with the packet names.
 *
 * A plug-in reaches a packet's data through the packet service or a
 * "vec.stack" object (the index of a name comes from the packet service) and
 * reads and writes it through these structs. Fields follow one another in
 * the order given; float is 32-bit IEEE, double 64-bit, int 32-bit. Pointer
 * fields are pointer-sized, so a packet with pointers is larger on a 64-bit
 * machine than on a 32-bit one; the checks below pin both layouts. A packet's
 * size is sizeof its struct, and packets start on 8-byte boundaries inside a
 * vector level, so doubles and pointers are aligned.
 */
#ifndef ZTSAMPLE_H
#define ZTSAMPLE_H

#include <ztcom.h>

ZTCOM_EXTERN_C_BEGIN

/* The category of render samples. */
#define ZT_SAMPLE_CATEGORY "sample"

/* Packet names. */
#define ZT_PACKET_POSITION "sample.position"
#define ZT_PACKET_RAY "sample.ray"
#define ZT_PACKET_XFRM "sample.xfrm"
#define ZT_PACKET_PARMS "sample.parms"
#define ZT_PACKET_MASK "sample.mask"
#define ZT_PACKET_GROUPMASK "sample.groupMask"
#define ZT_PACKET_DRIVER "sample.driver"
#define ZT_PACKET_STENCIL "sample.stencil"
#define ZT_PACKET_VOLUME "sample.volume"
#define ZT_PACKET_FACET "sample.facet"
#define ZT_PACKET_DISSOLVE "sample.dissolve"
#define ZT_PACKET_TXTRINPUT "texture.input"
#define ZT_PACKET_TXTROUTPUT "texture.output"
#define ZT_PACKET_TXTRVALUE "texture.value"
#define ZT_PACKET_TXTRLOCATOR "texture.locator"
#define ZT_PACKET_SURFNORMAL "surface.normal"
#define ZT_PACKET_BUMP "sample.bump"
#define ZT_PACKET_SURFSMOOTH "surface.smoothing"
#define ZT_PACKET_SHADEOPACITY "shade.opacity"
#define ZT_PACKET_SHADECOMPONENTS "shade.components"
#define ZT_PACKET_SHADEOUTPUT "shade.output"
#define ZT_PACKET_SHADEDIFFUSE "shade.diffuse"
#define ZT_PACKET_SHADESPECULAR "shade.specular"
#define ZT_PACKET_SHADEMIRROR "shade.mirror"
#define ZT_PACKET_SHADETRANSPARENCY "shade.transparency"
#define ZT_PACKET_SHADESUBSURFACE "shade.subsurface"
#define ZT_PACKET_SHADELUMINOSITY "shade.luminosity"
#define ZT_PACKET_DISPLACE "displace"
#define ZT_PACKET_SURFFLAGS "surfFlags"
#define ZT_PACKET_SURFFOG "surfFog"
#define ZT_PACKET_FUR "fur"
#define ZT_PACKET_PARTICLE "particleSample"
#define ZT_PACKET_SHADERTYPE "shaderType"
#define ZT_PACKET_GROUPLAYER "groupLayer"

/* An offset on a 32-bit and on a 64-bit machine. */
#define ZT_PW(o32, o64) (sizeof(void*) == 8 ? (size_t)(o64) : (size_t)(o32))
#define ZT_CHECK_FIELD(T, f, o) ZT_STATIC_ASSERT(offsetof(T, f) == (o), #T "." #f)
#define ZT_CHECK_SIZE(T, n) ZT_STATIC_ASSERT(sizeof(T) == (n), "size of " #T)

/* ---- sample.position ------------------------------------------------------ */

typedef struct ZtSamplePosition
{
    double wPos[3];       /* world position */
    double zero[3];       /* set to zero by the render geometry */
    double oPos[3];       /* interpolated from the vertices' reference positions */
    double spare[3];      /* not written by the render geometry */
    float furHalfSpacing; /* 0 on hits; fur roots: half the fur spacing */
    float rayOffset;      /* how far rays leaving the sample start from wPos */
    int32_t reserved0;
    float* features;              /* n interpolated vertex-feature values by slot */
    int32_t* featureFlags;        /* n flags, cleared by the render geometry */
    float* featureVectors;        /* 3n floats: vector data of the features */
    const int32_t* layerFeatures; /* feature index array of the layer being evaluated */
    int32_t reserved1;
} ZtSamplePosition;

ZT_CHECK_FIELD(ZtSamplePosition, oPos, 48);
ZT_CHECK_FIELD(ZtSamplePosition, furHalfSpacing, 96);
ZT_CHECK_FIELD(ZtSamplePosition, rayOffset, 100);
ZT_CHECK_FIELD(ZtSamplePosition, features, ZT_PW(108, 112));
ZT_CHECK_FIELD(ZtSamplePosition, featureFlags, ZT_PW(112, 120));
ZT_CHECK_FIELD(ZtSamplePosition, featureVectors, ZT_PW(116, 128));
ZT_CHECK_FIELD(ZtSamplePosition, layerFeatures, ZT_PW(120, 136));
ZT_CHECK_FIELD(ZtSamplePosition, reserved1, ZT_PW(124, 144));
ZT_CHECK_SIZE(ZtSamplePosition, ZT_PW(128, 152));

/* ---- sample.ray ------------------------------------------------------------ */

typedef struct ZtSampleRay
{
    double origin[3];
    float dir[3];        /* unit direction */
    float color[3];      /* radiance gathered along the ray */
    float absorption[3]; /* of the current medium; zero: clear */
    float dist;          /* to the hit */
    float travelled;     /* path length before the origin */
    float minDist;
    float maxDist; /* 1e16 by default */
    float importance;
    float radius;       /* footprint radius at the origin */
    float spread;       /* footprint growth per unit distance */
    float ior;          /* refractive index of the current medium */
    uint32_t inherited; /* copied from parent to child rays */
    int32_t level;      /* the vector's level index in its render bucket */
    int32_t worker;     /* the bucket's thread */
    uint32_t flags;
    int32_t serial;
} ZtSampleRay;

ZT_CHECK_FIELD(ZtSampleRay, dir, 24);
ZT_CHECK_FIELD(ZtSampleRay, color, 36);
ZT_CHECK_FIELD(ZtSampleRay, absorption, 48);
ZT_CHECK_FIELD(ZtSampleRay, dist, 60);
ZT_CHECK_FIELD(ZtSampleRay, travelled, 64);
ZT_CHECK_FIELD(ZtSampleRay, maxDist, 72);
ZT_CHECK_FIELD(ZtSampleRay, ior, 88);
ZT_CHECK_FIELD(ZtSampleRay, inherited, 92);
ZT_CHECK_FIELD(ZtSampleRay, level, 96);
ZT_CHECK_FIELD(ZtSampleRay, worker, 100);
ZT_CHECK_FIELD(ZtSampleRay, flags, 104);
ZT_CHECK_FIELD(ZtSampleRay, serial, 108);
ZT_CHECK_SIZE(ZtSampleRay, 112);

/* ---- sample.xfrm ----------------------------------------------------------- */

typedef struct ZtSampleXfrm
{
    double matrix0[3][3]; /* identity when initialised */
    double matrix1[3][3]; /* identity when initialised */
    double scale[3];      /* 1.0 each when initialised */
} ZtSampleXfrm;

ZT_CHECK_FIELD(ZtSampleXfrm, matrix1, 72);
ZT_CHECK_FIELD(ZtSampleXfrm, scale, 144);
ZT_CHECK_SIZE(ZtSampleXfrm, 168);

/* ---- sample.parms: the material parameters --------------------------------- */

/* matFlags bits */
#define ZT_MAT_DOUBLESIDED 0x1
#define ZT_MAT_TRANSPARENT 0x2
#define ZT_MAT_PHYSICAL 0x10000
#define ZT_MAT_REFLSPEC 0x20000
#define ZT_MAT_REFLBLUR 0x40000
#define ZT_MAT_SAMESURF 0x80000

typedef struct ZtSampleParms
{
    float diffColor[3];
    float specColor[3];
    float reflColor[3];
    float tranColor[3];
    float subsColor[3];
    float lumiColor[3];
    float exitColor[3];
    float anisoDir[3];
    float diffAmount;
    float specAmount;
    float reflAmount;
    float tranAmount;
    float subsAmount;
    float lumiAmount;
    float coatAmount;
    float dissAmount;
    float bump; /* -666 when the material leaves it unset */
    float bumpAmp;
    float unit; /* 1.0 as materials write it */
    float rough;
    float aniso;
    float anisoU; /* unit direction of anisotropy in the tangent plane */
    float anisoV;
    float specExpU; /* specular exponents, derived from rough and aniso */
    float specExpV;
    float specFresnel;
    float reflFresnel;
    float refIndex;
    float disperse;
    float tranRough;
    float tranDist;
    float subsDist;
    float subsPhase;
    int32_t reflType; /* 0 full, 1 environment */
    int32_t reflRays;
    int32_t tranRays;
    int32_t subsSmps;
    int32_t matFlags; /* ZT_MAT_ bits */
    int32_t uvSlot;   /* the material's UV map slot, or -1 */
    int32_t clearBump;
} ZtSampleParms;

ZT_CHECK_FIELD(ZtSampleParms, specColor, 12);
ZT_CHECK_FIELD(ZtSampleParms, exitColor, 72);
ZT_CHECK_FIELD(ZtSampleParms, anisoDir, 84);
ZT_CHECK_FIELD(ZtSampleParms, diffAmount, 96);
ZT_CHECK_FIELD(ZtSampleParms, dissAmount, 124);
ZT_CHECK_FIELD(ZtSampleParms, bump, 128);
ZT_CHECK_FIELD(ZtSampleParms, unit, 136);
ZT_CHECK_FIELD(ZtSampleParms, rough, 140);
ZT_CHECK_FIELD(ZtSampleParms, anisoU, 148);
ZT_CHECK_FIELD(ZtSampleParms, specExpU, 156);
ZT_CHECK_FIELD(ZtSampleParms, specFresnel, 164);
ZT_CHECK_FIELD(ZtSampleParms, refIndex, 172);
ZT_CHECK_FIELD(ZtSampleParms, subsPhase, 192);
ZT_CHECK_FIELD(ZtSampleParms, reflType, 196);
ZT_CHECK_FIELD(ZtSampleParms, reflRays, 200);
ZT_CHECK_FIELD(ZtSampleParms, matFlags, 212);
ZT_CHECK_FIELD(ZtSampleParms, uvSlot, 216);
ZT_CHECK_FIELD(ZtSampleParms, clearBump, 220);
ZT_CHECK_SIZE(ZtSampleParms, 224);

/* ---- sample.mask, sample.groupMask, sample.driver, sample.stencil ----------- */

typedef struct ZtSampleMask
{
    float groupMask; /* written by shader-tree groups */
    float layerMask; /* written by a "layerMask" layer */
    uintptr_t owner; /* of layerMask: 0 none, 1 the next layer, else the consuming layer's item */
} ZtSampleMask;

ZT_CHECK_FIELD(ZtSampleMask, layerMask, 4);
ZT_CHECK_FIELD(ZtSampleMask, owner, 8);
ZT_CHECK_SIZE(ZtSampleMask, ZT_PW(12, 16));

typedef struct ZtSampleGroupMask
{
    float value;
} ZtSampleGroupMask;

ZT_CHECK_SIZE(ZtSampleGroupMask, 4);

typedef struct ZtSampleDriver
{
    float driverA;
    float driverB;
    float driverC;
    float driverD;
} ZtSampleDriver;

ZT_CHECK_FIELD(ZtSampleDriver, driverD, 12);
ZT_CHECK_SIZE(ZtSampleDriver, 16);

typedef struct ZtSampleStencil
{
    float value;
    int32_t held; /* writes held back while hold is set */
    int32_t hold;
} ZtSampleStencil;

ZT_CHECK_FIELD(ZtSampleStencil, held, 4);
ZT_CHECK_FIELD(ZtSampleStencil, hold, 8);
ZT_CHECK_SIZE(ZtSampleStencil, 12);

/* ---- sample.volume, sample.facet, sample.dissolve -------------------------- */

typedef struct ZtSampleVolume
{
    float scatterColor[3];
    float tint[3]; /* 1.0 each as light materials write them */
    float scatterAmount;
    float reserved0;
    float density;
    float attenuation;
    float shift;
} ZtSampleVolume;

ZT_CHECK_FIELD(ZtSampleVolume, tint, 12);
ZT_CHECK_FIELD(ZtSampleVolume, scatterAmount, 24);
ZT_CHECK_FIELD(ZtSampleVolume, density, 32);
ZT_CHECK_FIELD(ZtSampleVolume, shift, 40);
ZT_CHECK_SIZE(ZtSampleVolume, 44);

typedef struct ZtSampleFacet
{
    double pos[3][3];    /* world positions of the three vertices */
    double refPos[3][3]; /* reference positions (what oPos interpolates) */
    double setPos[3][3]; /* a third vertex set, else the reference positions */
    int32_t flags;       /* 1: first vertex flagged, 2: third set present */
    int32_t reserved0;
} ZtSampleFacet;

ZT_CHECK_FIELD(ZtSampleFacet, refPos, 72);
ZT_CHECK_FIELD(ZtSampleFacet, setPos, 144);
ZT_CHECK_FIELD(ZtSampleFacet, flags, 216);
ZT_CHECK_SIZE(ZtSampleFacet, 224);

typedef struct ZtSampleDissolve
{
    float amount;
} ZtSampleDissolve;

ZT_CHECK_SIZE(ZtSampleDissolve, 4);

/* ---- texture.input, texture.output, texture.value, texture.locator --------- */

typedef struct ZtTextureInput
{
    float pos[3]; /* in the locator's space, or (u, v, 0) after a projection */
    float u;
    float v;
    float w;
    float rawU; /* raw coordinates for UV seam blending */
    float rawV;
    float rawW;
    float locator[3];
    float dPdu[3]; /* tangents of the current UV map */
    float dPdv[3];
    float du; /* filter footprint */
    float dv;
    int32_t reserved0;
    int32_t valueKind; /* of the effect being driven: 0 scalar, 1 colour */
    int32_t axis;      /* 0 X, 1 Y, 2 Z */
    int32_t uvSlot;    /* vertex-feature slot of the layer's UV map */
    float locA;
    float locB;
    float scaleU;
    float scaleV;
    double matrix[3][3]; /* the locator's texture matrix */
    int32_t reserved1;
    int32_t wantsLocator; /* set before the locator stage for layer types that ask */
    int32_t projectWorld; /* project the world position instead of oPos */
    int32_t alphaIgnored;
    uint32_t reserved2[2];
} ZtTextureInput;

ZT_CHECK_FIELD(ZtTextureInput, u, 12);
ZT_CHECK_FIELD(ZtTextureInput, rawU, 24);
ZT_CHECK_FIELD(ZtTextureInput, locator, 36);
ZT_CHECK_FIELD(ZtTextureInput, dPdu, 48);
ZT_CHECK_FIELD(ZtTextureInput, dPdv, 60);
ZT_CHECK_FIELD(ZtTextureInput, du, 72);
ZT_CHECK_FIELD(ZtTextureInput, valueKind, 84);
ZT_CHECK_FIELD(ZtTextureInput, axis, 88);
ZT_CHECK_FIELD(ZtTextureInput, uvSlot, 92);
ZT_CHECK_FIELD(ZtTextureInput, scaleU, 104);
ZT_CHECK_FIELD(ZtTextureInput, matrix, 112);
ZT_CHECK_FIELD(ZtTextureInput, wantsLocator, 188);
ZT_CHECK_FIELD(ZtTextureInput, projectWorld, 192);
ZT_CHECK_FIELD(ZtTextureInput, alphaIgnored, 196);
ZT_CHECK_SIZE(ZtTextureInput, 208);

typedef struct ZtTextureOutput
{
    int32_t kind; /* 1 a direct value, 0 two values mixed by t */
    int32_t reserved0;
    double x0;
    double x1;
    double c0[3];
    double c1[3];
    double a0;
    double a1;
    double low; /* output range */
    double high;
    double t; /* mixing fraction */
} ZtTextureOutput;

ZT_CHECK_FIELD(ZtTextureOutput, x0, 8);
ZT_CHECK_FIELD(ZtTextureOutput, c0, 24);
ZT_CHECK_FIELD(ZtTextureOutput, c1, 48);
ZT_CHECK_FIELD(ZtTextureOutput, a0, 72);
ZT_CHECK_FIELD(ZtTextureOutput, low, 88);
ZT_CHECK_FIELD(ZtTextureOutput, t, 104);
ZT_CHECK_SIZE(ZtTextureOutput, 112);

typedef struct ZtTextureValue
{
    double value;
    double alpha;
    double color[3];
} ZtTextureValue;

ZT_CHECK_FIELD(ZtTextureValue, color, 16);
ZT_CHECK_SIZE(ZtTextureValue, 40);

typedef struct ZtTextureLocator
{
    double pos[3];       /* world position of the locator */
    double orient[3][3]; /* its orientation */
} ZtTextureLocator;

ZT_CHECK_FIELD(ZtTextureLocator, orient, 24);
ZT_CHECK_SIZE(ZtTextureLocator, 96);

/* ---- surface.normal, sample.bump, surface.smoothing ------------------------ */

typedef struct ZtSurfaceNormal
{
    float geoNormal[3];   /* of the hit primitive */
    float baseNormal[3];  /* base of normal mapping */
    float normal[3];      /* interpolated */
    float shadeNormal[3]; /* the shading normal */
    float strandDir[3];
    float reserved0;
    float reserved1;
    int32_t backFacing;
} ZtSurfaceNormal;

ZT_CHECK_FIELD(ZtSurfaceNormal, baseNormal, 12);
ZT_CHECK_FIELD(ZtSurfaceNormal, normal, 24);
ZT_CHECK_FIELD(ZtSurfaceNormal, shadeNormal, 36);
ZT_CHECK_FIELD(ZtSurfaceNormal, strandDir, 48);
ZT_CHECK_FIELD(ZtSurfaceNormal, backFacing, 68);
ZT_CHECK_SIZE(ZtSurfaceNormal, 72);

typedef struct ZtSampleBump
{
    double offset[3]; /* added to the texture coordinates when offsetOn */
    double normal[3]; /* perturbed normal */
    float amplitude;
    float height;
    int32_t offsetOn;
    int32_t hold; /* while set, "bump" writes only count up in held */
    int32_t held;
    int32_t update;   /* raised by every shading-normal update */
    int32_t takeFrom; /* a "bump" write is taken when this is at least update */
    int32_t reserved0;
} ZtSampleBump;

ZT_CHECK_FIELD(ZtSampleBump, normal, 24);
ZT_CHECK_FIELD(ZtSampleBump, amplitude, 48);
ZT_CHECK_FIELD(ZtSampleBump, height, 52);
ZT_CHECK_FIELD(ZtSampleBump, offsetOn, 56);
ZT_CHECK_FIELD(ZtSampleBump, hold, 60);
ZT_CHECK_FIELD(ZtSampleBump, held, 64);
ZT_CHECK_FIELD(ZtSampleBump, update, 68);
ZT_CHECK_FIELD(ZtSampleBump, takeFrom, 72);
ZT_CHECK_SIZE(ZtSampleBump, 80);

typedef struct ZtSurfaceSmoothing
{
    uint32_t word[3];
} ZtSurfaceSmoothing;

ZT_CHECK_SIZE(ZtSurfaceSmoothing, 12);

/* ---- shade.* --------------------------------------------------------------- */

typedef struct ZtShadeOpacity
{
    float opacity[3];
} ZtShadeOpacity;

ZT_CHECK_SIZE(ZtShadeOpacity, 12);

typedef struct ZtShadeComponents
{
    float diffuse[3];
    float diffDir[3];
    float diffInd[3];
    float diffUns[3];
    float specular[3];
    float reflection[3];
    float transparency[3];
    float subsurface[3];
    float luminosity[3];
    float illum[3];
    float illumDir[3];
    float illumInd[3];
    float illumUns[3];
} ZtShadeComponents;

ZT_CHECK_FIELD(ZtShadeComponents, specular, 48);
ZT_CHECK_FIELD(ZtShadeComponents, luminosity, 96);
ZT_CHECK_FIELD(ZtShadeComponents, illumUns, 144);
ZT_CHECK_SIZE(ZtShadeComponents, 156);

typedef struct ZtShadeOutput
{
    float color[3];
    float motion[3];
    float normal[3];
    float geoNormal[3];
    float uv[3];
    float dPdu[3];
    float dPdv[3];
    float icValue[3];
    float alpha;
    float depth;
    float shadow;
    float occlAmbient;
    float occlReflect;
} ZtShadeOutput;

ZT_CHECK_FIELD(ZtShadeOutput, normal, 24);
ZT_CHECK_FIELD(ZtShadeOutput, icValue, 84);
ZT_CHECK_FIELD(ZtShadeOutput, alpha, 96);
ZT_CHECK_FIELD(ZtShadeOutput, occlReflect, 112);
ZT_CHECK_SIZE(ZtShadeOutput, 116);

/* shade.diffuse, shade.specular, shade.mirror, shade.transparency,
 * shade.subsurface and shade.luminosity */
typedef struct ZtShadeColor
{
    float color[3];
} ZtShadeColor;

ZT_CHECK_SIZE(ZtShadeColor, 12);

/* ---- displace, surfFlags, surfFog ------------------------------------------ */

typedef struct ZtDisplace
{
    float vector[3];     /* the displacement */
    float vectorDisp[3]; /* vector displacement */
    float largest;       /* largest displacement distance */
    float scale;         /* the material's displacement distance */
    float amount;
    int32_t displaced;
    int32_t flag; /* raise largest to the material's distance; no vector displacement */
} ZtDisplace;

ZT_CHECK_FIELD(ZtDisplace, vectorDisp, 12);
ZT_CHECK_FIELD(ZtDisplace, largest, 24);
ZT_CHECK_FIELD(ZtDisplace, scale, 28);
ZT_CHECK_FIELD(ZtDisplace, amount, 32);
ZT_CHECK_FIELD(ZtDisplace, displaced, 36);
ZT_CHECK_FIELD(ZtDisplace, flag, 40);
ZT_CHECK_SIZE(ZtDisplace, 44);

/* surfFlags bits */
#define ZT_SURF_TRANSPARENT 0x2
#define ZT_SURF_CASTSHADOW 0x10
#define ZT_SURF_RECVSHADOW 0x20
#define ZT_SURF_CAMERA 0x100
#define ZT_SURF_INDIRECT 0x200
#define ZT_SURF_REFLECTION 0x400
#define ZT_SURF_REFRACTION 0x800
#define ZT_SURF_OCCLUSION 0x2000

typedef struct ZtSurfFlags
{
    void* lightGroup; /* light-link group item */
    float shadeRate;
    float dirMult;
    float indMult;
    float indSat;
    float alphaVal;
    float refIndex;
    int32_t indType;
    int32_t alphaType;
    int32_t lightLink; /* 0 include, 1 exclude */
    int32_t surfFlags; /* ZT_SURF_ bits */
} ZtSurfFlags;

ZT_CHECK_FIELD(ZtSurfFlags, shadeRate, ZT_PW(4, 8));
ZT_CHECK_FIELD(ZtSurfFlags, alphaVal, ZT_PW(20, 24));
ZT_CHECK_FIELD(ZtSurfFlags, refIndex, ZT_PW(24, 28));
ZT_CHECK_FIELD(ZtSurfFlags, indType, ZT_PW(28, 32));
ZT_CHECK_FIELD(ZtSurfFlags, surfFlags, ZT_PW(40, 44));
ZT_CHECK_SIZE(ZtSurfFlags, ZT_PW(44, 48));

typedef struct ZtSurfFog
{
    float color[3];
    float fogStart;
    float fogEnd;
    float fogDensity;
    int32_t fogType;
    int32_t fogEnv;
} ZtSurfFog;

ZT_CHECK_FIELD(ZtSurfFog, fogDensity, 20);
ZT_CHECK_FIELD(ZtSurfFog, fogEnv, 28);
ZT_CHECK_SIZE(ZtSurfFog, 32);

/* ---- fur, particleSample, shaderType, groupLayer --------------------------- */

typedef struct ZtFurParms
{
    float dist;
    float length;
    float width;
    float flex;
    float density;
    float display;
    float bumpAmp;
    float curls;
    float clumps;
    float scale; /* 1.0 when initialised */
    float clumpSize;
    float strays;
    float straysAmp;
    float taper;
    float yOffset;
    float stripRot;
    float rootBend;
    float rate;
    float angle;
    float guideBlend;
    float posJitter;
    float sclJitter;
    float nrmJitter;
    float growthJitter;
    float kinkAmp;
    float kinkAmpTip;
    float kinkScl;
    float kinkYScl;
    float kinkOff;
    float frizAmp;
    float frizAmpTip;
    float frizScl;
    float frizOff;
    int32_t maxSegment;
    int32_t type; /* 0 strips, 1 cylinders */
    int32_t furOnly;
    int32_t seed;
    int32_t adaptive;
    int32_t autoFade;
    int32_t culling;
    int32_t billboard; /* 0 off, 1 tree, 2 leaf */
    int32_t glColorOverride;
    int32_t useIC;
    float glColor[3];
    int32_t guides; /* 0 none, 1 clump, 2 normal, 3 dirlen, 4 shape, 5 range */
    int32_t guideSurf;
    int32_t rangeGuides; /* 1 when guides is range */
    float guideRange;
    float guideLength;
    const char* guideTag;
    uint32_t guideTagType;
    void* guideMask; /* the guide mask item */
    uint32_t reserved0[3];
    float furBump;
    float baseLength;
    float evalLength;
    int32_t layerOn;
    int32_t cylinders;
    int32_t tanShade;
    int32_t rendering; /* set by the renderer before evaluation */
    int32_t keep;      /* the evaluation leaves the packet untouched */
} ZtFurParms;

ZT_CHECK_FIELD(ZtFurParms, flex, 12);
ZT_CHECK_FIELD(ZtFurParms, scale, 36);
ZT_CHECK_FIELD(ZtFurParms, growthJitter, 92);
ZT_CHECK_FIELD(ZtFurParms, frizOff, 128);
ZT_CHECK_FIELD(ZtFurParms, maxSegment, 132);
ZT_CHECK_FIELD(ZtFurParms, useIC, 168);
ZT_CHECK_FIELD(ZtFurParms, glColor, 172);
ZT_CHECK_FIELD(ZtFurParms, guides, 184);
ZT_CHECK_FIELD(ZtFurParms, guideLength, 200);
ZT_CHECK_FIELD(ZtFurParms, guideTag, ZT_PW(204, 208));
ZT_CHECK_FIELD(ZtFurParms, guideTagType, ZT_PW(208, 216));
ZT_CHECK_FIELD(ZtFurParms, guideMask, ZT_PW(212, 224));
ZT_CHECK_FIELD(ZtFurParms, furBump, ZT_PW(228, 244));
ZT_CHECK_FIELD(ZtFurParms, baseLength, ZT_PW(232, 248));
ZT_CHECK_FIELD(ZtFurParms, evalLength, ZT_PW(236, 252));
ZT_CHECK_FIELD(ZtFurParms, layerOn, ZT_PW(240, 256));
ZT_CHECK_FIELD(ZtFurParms, rendering, ZT_PW(252, 268));
ZT_CHECK_FIELD(ZtFurParms, keep, ZT_PW(256, 272));
ZT_CHECK_SIZE(ZtFurParms, ZT_PW(260, 280));

typedef struct ZtParticleSample
{
    float particleID;
    float hairLength; /* position along the hair */
    float reserved0;
    float density; /* surface particle density */
    float size;    /* surface particle size */
    float strand0;
    int32_t hairRead; /* set when the hair length was read */
    float strand1;
    float strand2;
    uint32_t reserved1[2];
    float along[3];  /* along the strand */
    float across[3]; /* across the strand */
    float normal[3]; /* surface particle normal, fur growth direction */
    float extra[3];
} ZtParticleSample;

ZT_CHECK_FIELD(ZtParticleSample, density, 12);
ZT_CHECK_FIELD(ZtParticleSample, size, 16);
ZT_CHECK_FIELD(ZtParticleSample, hairRead, 24);
ZT_CHECK_FIELD(ZtParticleSample, along, 44);
ZT_CHECK_FIELD(ZtParticleSample, across, 56);
ZT_CHECK_FIELD(ZtParticleSample, normal, 68);
ZT_CHECK_FIELD(ZtParticleSample, extra, 80);
ZT_CHECK_SIZE(ZtParticleSample, 92);

typedef struct ZtShaderType
{
    int32_t kind;  /* 1 ordinary surface, 2 fur */
    int32_t index; /* 0 for surfaces, the fur layer's index for fur */
} ZtShaderType;

ZT_CHECK_SIZE(ZtShaderType, 8);

typedef struct ZtGroupLayer
{
    int32_t count0;
    int32_t reserved0;
    int32_t count1;
    int32_t count2;
    int32_t count3;
} ZtGroupLayer;

ZT_CHECK_FIELD(ZtGroupLayer, count1, 8);
ZT_CHECK_SIZE(ZtGroupLayer, 20);

/* ---- texture effects: "txtrFX.wrapper" objects ---------------------------- *
 * A texture effect reads and writes one quantity of a sample. 3 answers its
 * type word (low four bits 0 scalar, 1 colour; 0x10 readable as an input,
 * 0x20 writable by a layer); 4 the value type name ("percent", "distance",
 * "angle", "float"); 5 and 6 read and write the value (one float, three for a
 * colour) at the current level of a typed sample vector given as a
 * "vec.stack" or "vec.list" object, answering ZTe_FAILED when the effect's
 * method fails and ZTe_NOTIMPL (6) for a read-only effect. The same object
 * answers the vector type interface for the packets the effect touches. */

#define ZT_GUID_TEXTUREEFFECT "082320D5-3567-559A-BA1B-B6D598491633" /* "textureEffect" */

typedef struct IZtTextureEffectTable
{
    ZT_COMMON_SLOTS;
    int32_t (*Type)(void* self);                                   /* 3 */
    const char* (*ValueType)(void* self);                          /* 4 */
    ZTresult (*Get)(void* self, void* vector, float* value);       /* 5 */
    ZTresult (*Set)(void* self, void* vector, const float* value); /* 6 */
} IZtTextureEffectTable;

ZT_INTERFACE_POINTER(IZtTextureEffect);

ZT_CHECK_COMMON(IZtTextureEffectTable);
ZT_CHECK_SLOT(IZtTextureEffectTable, Type, 3);
ZT_CHECK_SLOT(IZtTextureEffectTable, ValueType, 4);
ZT_CHECK_SLOT(IZtTextureEffectTable, Get, 5);
ZT_CHECK_SLOT(IZtTextureEffectTable, Set, 6);
ZT_STATIC_ASSERT(sizeof(IZtTextureEffectTable) == ZT_SLOT_OFFSET(7), "texture effect has 7 slots");

ZTCOM_EXTERN_C_END

#endif /* ZTSAMPLE_H */
