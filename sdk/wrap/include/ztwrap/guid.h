// guid.h -- GUIDs of the plug-in interfaces as compile-time constants, read
// from the texts the C headers give ("EE49B92D-AE82-5211-89F0-4A11AF018B47":
// Data1, Data2, Data3, then the eight bytes of Data4 in written order), and
// byte-wise GUID equality.
#pragma once

#include <string.h>

#include <ztsdk.h>

// Reads a GUID text into out; false when the text is not exactly one GUID
// (hexadecimal digits of either case, dashes at their places).
constexpr bool ZtGuidParse(const char* text, ZtGUID* out)
{
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    if (!text || !out)
        return false;
    uint8_t bytes[16] = {};
    int n = 0;
    for (int i = 0; i < 36; ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return false;
            continue;
        }
        const int hi = hex(c);
        if (hi < 0)
            return false;
        const int lo = hex(text[++i]);
        if (lo < 0)
            return false;
        bytes[n++] = static_cast<uint8_t>(hi * 16 + lo);
    }
    if (text[36] != '\0')
        return false;
    out->Data1 =
        (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
    out->Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
    out->Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i)
        out->Data4[i] = bytes[8 + i];
    return true;
}

// The GUID of a text known at compile time; a malformed text does not compile.
consteval ZtGUID ZtGuidOf(const char* text)
{
    ZtGUID g{};
    if (!ZtGuidParse(text, &g))
        throw "malformed GUID text";
    return g;
}

inline bool ZtGuidEqual(const ZtGUID* a, const ZtGUID* b)
{
    return a == b || (a && b && memcmp(a, b, sizeof(ZtGUID)) == 0);
}

// The interfaces the SDK implements or wraps.
namespace ZtGuids {
inline constexpr ZtGUID Unknown = ZtGuidOf(ZT_GUID_UNKNOWN);
inline constexpr ZtGUID GuidService = ZtGuidOf(ZT_GUID_GUIDSERVICE);
inline constexpr ZtGUID ThreadService = ZtGuidOf(ZT_GUID_THREADSERVICE);
inline constexpr ZtGUID ThreadMutex = ZtGuidOf(ZT_GUID_THREADMUTEX);
inline constexpr ZtGUID Module = ZtGuidOf(ZT_GUID_MODULE);
inline constexpr ZtGUID TagDescription = ZtGuidOf(ZT_GUID_TAGDESCRIPTION);
inline constexpr ZtGUID NeedContext = ZtGuidOf(ZT_GUID_NEEDCONTEXT);
inline constexpr ZtGUID Loader = ZtGuidOf(ZT_GUID_LOADER);
inline constexpr ZtGUID Saver = ZtGuidOf(ZT_GUID_SAVER);
inline constexpr ZtGUID Visitor = ZtGuidOf(ZT_GUID_VISITOR);
inline constexpr ZtGUID Monitor = ZtGuidOf(ZT_GUID_MONITOR);
inline constexpr ZtGUID Item = ZtGuidOf(ZT_GUID_ITEM);
inline constexpr ZtGUID ItemGraph = ZtGuidOf(ZT_GUID_ITEMGRAPH);
inline constexpr ZtGUID Scene = ZtGuidOf(ZT_GUID_SCENE);
inline constexpr ZtGUID Scene1 = ZtGuidOf(ZT_GUID_SCENE1);
inline constexpr ZtGUID SceneGraph = ZtGuidOf(ZT_GUID_SCENEGRAPH);
inline constexpr ZtGUID ChannelRead = ZtGuidOf(ZT_GUID_CHANNELREAD);
inline constexpr ZtGUID ChannelWrite = ZtGuidOf(ZT_GUID_CHANNELWRITE);
inline constexpr ZtGUID StringTag = ZtGuidOf(ZT_GUID_STRINGTAG);
inline constexpr ZtGUID Locator = ZtGuidOf(ZT_GUID_LOCATOR);
inline constexpr ZtGUID TriangleGroup = ZtGuidOf(ZT_GUID_TRIANGLEGROUP);
inline constexpr ZtGUID TriangleSurface = ZtGuidOf(ZT_GUID_TRIANGLESURFACE);
inline constexpr ZtGUID Message = ZtGuidOf(ZT_GUID_MESSAGE);
inline constexpr ZtGUID ItemPacketTranslation = ZtGuidOf(ZT_GUID_ITEMPACKETTRANSLATION);
inline constexpr ZtGUID VMapPacketTranslation = ZtGuidOf(ZT_GUID_VMAPPACKETTRANSLATION);
inline constexpr ZtGUID Mesh = ZtGuidOf(ZT_GUID_MESH);
inline constexpr ZtGUID Point = ZtGuidOf(ZT_GUID_POINT);
inline constexpr ZtGUID Polygon = ZtGuidOf(ZT_GUID_POLYGON);
inline constexpr ZtGUID Edge = ZtGuidOf(ZT_GUID_EDGE);
inline constexpr ZtGUID MeshMap = ZtGuidOf(ZT_GUID_MESHMAP);
inline constexpr ZtGUID SceneService = ZtGuidOf(ZT_GUID_SCENESERVICE);
inline constexpr ZtGUID ValueService = ZtGuidOf(ZT_GUID_VALUESERVICE);
inline constexpr ZtGUID SelectionService = ZtGuidOf(ZT_GUID_SELECTIONSERVICE);
inline constexpr ZtGUID LogService = ZtGuidOf(ZT_GUID_LOGSERVICE);
inline constexpr ZtGUID LogSubSystem = ZtGuidOf(ZT_GUID_LOGSUBSYSTEM);
inline constexpr ZtGUID LogEntry = ZtGuidOf(ZT_GUID_LOGENTRY);
inline constexpr ZtGUID MessageService = ZtGuidOf(ZT_GUID_MESSAGESERVICE);
inline constexpr ZtGUID Value = ZtGuidOf(ZT_GUID_VALUE);
inline constexpr ZtGUID Attributes = ZtGuidOf(ZT_GUID_ATTRIBUTES);
inline constexpr ZtGUID Image = ZtGuidOf(ZT_GUID_IMAGE);
inline constexpr ZtGUID ImageWrite = ZtGuidOf(ZT_GUID_IMAGEWRITE);
inline constexpr ZtGUID IndexImageWrite = ZtGuidOf(ZT_GUID_INDEXIMAGEWRITE);
inline constexpr ZtGUID Command = ZtGuidOf(ZT_GUID_COMMAND);
inline constexpr ZtGUID PresetBrowserServer = ZtGuidOf(ZT_GUID_PRESETBROWSERSERVER);
inline constexpr ZtGUID ShaderPreDest = ZtGuidOf(ZT_GUID_SHADERPREDEST);
inline constexpr ZtGUID Package = ZtGuidOf(ZT_GUID_PACKAGE);
inline constexpr ZtGUID PackageInstance = ZtGuidOf(ZT_GUID_PACKAGEINSTANCE);
inline constexpr ZtGUID AddChannel = ZtGuidOf(ZT_GUID_ADDCHANNEL);
inline constexpr ZtGUID Evaluation = ZtGuidOf(ZT_GUID_EVALUATION);
inline constexpr ZtGUID Tableau = ZtGuidOf(ZT_GUID_TABLEAU);
inline constexpr ZtGUID TableauShader = ZtGuidOf(ZT_GUID_TABLEAUSHADER);
inline constexpr ZtGUID TableauVertex = ZtGuidOf(ZT_GUID_TABLEAUVERTEX);
inline constexpr ZtGUID TableauSurface = ZtGuidOf(ZT_GUID_TABLEAUSURFACE);
inline constexpr ZtGUID TableauSource = ZtGuidOf(ZT_GUID_TABLEAUSOURCE);
inline constexpr ZtGUID TableauInstance = ZtGuidOf(ZT_GUID_TABLEAUINSTANCE);
inline constexpr ZtGUID TriangleSoup = ZtGuidOf(ZT_GUID_TRIANGLESOUP);
inline constexpr ZtGUID StrokeDraw = ZtGuidOf(ZT_GUID_STROKEDRAW);
inline constexpr ZtGUID ViewItem3D = ZtGuidOf(ZT_GUID_VIEWITEM3D);
inline constexpr ZtGUID ChannelUI = ZtGuidOf(ZT_GUID_CHANNELUI);
inline constexpr ZtGUID SelectionListener = ZtGuidOf(ZT_GUID_SELECTIONLISTENER);
inline constexpr ZtGUID ValueTexture = ZtGuidOf(ZT_GUID_VALUETEXTURE);
inline constexpr ZtGUID TextureLayer = ZtGuidOf(ZT_GUID_TEXTURELAYER);
inline constexpr ZtGUID TextScriptInterpreter = ZtGuidOf(ZT_GUID_TEXTSCRIPTINTERPRETER);
inline constexpr ZtGUID PlatformService = ZtGuidOf(ZT_GUID_PLATFORMSERVICE);
inline constexpr ZtGUID StdDialogService = ZtGuidOf(ZT_GUID_STDDIALOGSERVICE);
inline constexpr ZtGUID FileService = ZtGuidOf(ZT_GUID_FILESERVICE);
} // namespace ZtGuids
