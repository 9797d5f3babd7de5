// texfile.h -- finding the image files that documents name: the CAD
// program's data folder, the search for a texture, decal or appearance
// image, and the two list files that may sit next to a document.
//
// Names in documents are Windows paths and keep their backslashes. Whether
// a path exists is asked of the Linux file system: "\" becomes "/", a
// drive-letter path ("C:\...") never exists, and a path that does not exist
// as spelled is matched component by component ignoring ASCII case (the
// documents' names were written for a case-blind file system). A path found
// is answered in its Linux spelling.
//
// The data folder: TALLYREEL_DATA_DIR when set, otherwise the installation
// shapes around the running program (its "Data" folder two levels up, or
// "ilfapp/DATA" four levels up); once found it is kept for the life of the
// library. Custom appearance folders: TALLYREEL_APPEARANCE_FOLDERS,
// separated by ";".
//
// List files next to a document (UTF-8 text, read line by line, a CR before
// the line end dropped):
//   "__ImageLocations__.txt"  lines KEY<tab>VALUE; the key DEFAULT_COLOR
//                             gives the default appearance colour (decimal,
//                             0x00BBGGRR), every other key names an image
//                             folder; lines without a tab or with an empty
//                             value are skipped.
//   "__IgnoredImages__.txt"   one image name per line, whose absence is not
//                             to be reported.
//
// Threads: the data folder and the ignored-images list are library-wide;
// they are used by the thread that reads documents (under the library lock).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <tallyreel/export.h>
#include <tallyreel/text.h>

// The kind of image sought; the numbers are part of the exported interface.
enum TextureImageType {
    TextureImageDecal = 0,      // also sought among the data folder's decal images
    TextureImageAppearance = 1, // also sought in the custom appearance folders
    TextureImageWithFolder = 2, // also sought under a further folder
};

// The data folder (empty when none was found; the search is repeated on
// the next call until one is found).
TALLYREEL_API CString gnh_getDataDir();
// The data folder of an installation around the program at this path:
// "Data" two levels above it, else "ilfapp/DATA" four levels above; empty
// when neither is an existing folder. The environment is not consulted.
TALLYREEL_API std::string suDataDirOfProgram(const std::string& programPath);
// Forgets the data folder found so far (the next call searches again).
TALLYREEL_API void suForgetDataDir();

// The file a document's image name stands for: a leading "<SystemTexture>"
// becomes the data folder, then findFile searches. Answers the file found,
// or the expanded name when nothing is found. `referencePath` is narrow: its
// folder is where images next to the document are sought, and
// referencePath + "__ImageLocations__.txt" is the list of further folders
// (so a folder is given with its trailing separator).
TALLYREEL_API std::string gnh_getTextureFilename(const CString& texturePath, const char* referencePath,
                                                 TextureImageType kind, const CString& furtherFolder);
// Searches for the image in a fixed order of places (texfile.cpp); the first
// that exists wins. *result receives the file found, or else the last
// candidate tried. Answers non-zero when a file was found.
TALLYREEL_API int findFile(const char16_t* name, const CString& dataDir, const CString& referencePath,
                           TextureImageType kind, CString* result, const CString& furtherFolder);

// The DEFAULT_COLOR of folder + "__ImageLocations__.txt" (low 24 bits);
// 0x7F7F7F without the file, without the line, or for a value that does
// not begin with a decimal number.
TALLYREEL_API uint32_t gnh_GetDefaultAppearanceCol(const CString& folder);
// Replaces the ignored-images list by the names of folder +
// "__IgnoredImages__.txt", lower-cased, trimmed, each once; an empty
// folder or a missing file leave the list empty.
TALLYREEL_API void gnh_PopulateIgnoredMissingImagesList(const char* folder);
// Whether the name, lower-cased, is in the ignored-images list.
TALLYREEL_API bool gnh_IsInIgnoredMissingImagesList(const CString& name);
// The ignored-images list, in file order.
TALLYREEL_API std::vector<CString> suIgnoredMissingImages();

// Whether a file or folder exists at the path (see the header); on success
// *spelled, when given, receives its Linux spelling.
TALLYREEL_API bool suImagePathExists(std::u16string_view path, std::string* spelled = nullptr);
// The path with a leading "<SystemTexture>" replaced by the data folder;
// any other path unchanged.
TALLYREEL_API CString suExpandSystemTexture(const CString& path);
