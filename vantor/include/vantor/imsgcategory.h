// imsgcategory.h -- category trees and recent entries: the grouping of commands,
// tools and presets in menus, pickers and script queries.
//
// The category of an entry is configuration. Under a category root
// ("Commands"), "Categories" > "Category" > "C" maps an entry name to a
// slash-separated path; "CanBeRecent" 0 keeps it out of recent lists:
//
//   <atom type="Categories">
//     <hash type="Category" key="Commands">
//       <hash type="C" key="mesh.edge">Modeling/Mesh
//         <atom type="CanBeRecent">0</atom></hash>
//     </hash>
//     <hash type="Recents" key="Commands"><list type="R">mesh.edge</list></hash>
//   </atom>
//
// The user name of a category is the text of its path in the message table
// "<root>:category" (the path itself when there is none). A tree is built
// from a root text, a list of blank-separated root words (a word written
// ">Word" files its entries under a top category named Word); nodes and
// entries sort by user name in the current language, entries without a
// category go to ".uncategorized" (last), and ".recent" holds the entries
// most recently used from the root, at most CatGetMaxRecentItems.
//
// A root that holds no entries and only ".uncategorized" is transparent:
// the count, index, flag and lookup functions answer that child instead.
// Texts answered stay valid while the tree (or the message module) lives.
// Everything runs on the main thread.
#pragma once

#include <stdint.h>

#include <ztresult.h>

#include <vantor/export.h>

typedef struct CatNode CatNode;

// Flags of CatTreeCatFlags.
enum {
    CAT_FLAG_ROOT = 0,
    CAT_FLAG_CATEGORY = 1,
    CAT_FLAG_UNCATEGORIZED = 2,
};

VANTOR_EXTERN_C_BEGIN

// --- Paths and configuration -------------------------------------------------------

// The number of components of a path (blanks after a "/" are skipped; a "/"
// followed only by blanks ends it). 0 for null or "".
VANTOR_API int CatPathComponents(const char* path);
// Copies the first `count` components (up to the count-th "/") into buffer
// (length bytes); *found (may be null) gets the components seen. 0;
// ZTe_NOTFOUND when the path has fewer; ZTe_TRUNCATED when cut.
VANTOR_API ZTresult CatPathPull(const char* path, int count, char* buffer, int length, int* found);
// The category path of an entry under a category root, or null.
VANTOR_API const char* CatByEntry(const char* root, const char* entry);
// The user name of a category: ".uncategorized" and ".recent" are the
// "common" texts "other" and "recent".
VANTOR_API const char* CatPathUserName(const char* rootWord, const char* path);
// The entry's position in the root text's recent list, or -1 (also when
// the entry cannot be recent).
VANTOR_API int CatEntryRecentIndex(const char* rootText, const char* entry);
// Puts the entry first in the recent list, keeping at most the maximum + 1
// names: 0, or ZTe_FAILED when the list cannot be extended.
VANTOR_API ZTresult CatAddRecent(const char* rootText, const char* entry);
VANTOR_API int CatGetMaxRecentItems(void);
// Stores the maximum and answers it; a negative count is refused (the
// maximum in force is answered).
VANTOR_API int CatSetMaxRecentItems(int count);

// --- Trees ---------------------------------------------------------------------------

// A new root with an empty ".recent" branch; null for an empty root text.
VANTOR_API CatNode* CatTreeCreate(const char* rootText);
// Files an entry; 1, or 0 when tree is not a root or memory runs out.
VANTOR_API int CatTreeAddEntry(CatNode* tree, const char* name, const char* userName, uintptr_t data);
VANTOR_API void CatTreeDestroy(CatNode* tree);

VANTOR_API int CatTreeCatCount(CatNode* node);
VANTOR_API CatNode* CatTreeCatByIndex(CatNode* node, int index);
VANTOR_API int CatTreeEntryCount(CatNode* node);
VANTOR_API const char* CatTreeEntryByIndex(CatNode* node, int index);
VANTOR_API const char* CatTreeEntryUserNameByIndex(CatNode* node, int index);
VANTOR_API uintptr_t CatTreeEntryDataByIndex(CatNode* node, int index);
// The ".recent" branch of a root; null for other nodes.
VANTOR_API CatNode* CatTreeCatRecent(CatNode* tree);
// Null for a node without path (the root).
VANTOR_API const char* CatTreeCatPath(CatNode* node);
VANTOR_API const char* CatTreeCatUserName(CatNode* node);
VANTOR_API CatNode* CatTreeCatParent(CatNode* node);
VANTOR_API int CatTreeCatFlags(CatNode* node);
// The first node at or below node with exactly this path (the node, its
// children, then each child's subtree); null when none.
VANTOR_API CatNode* CatTreeCatLookup(CatNode* node, const char* path);
// The first node (the node itself before its subtrees) holding an entry of
// that name; null when none.
VANTOR_API CatNode* CatTreeEntryLookup(CatNode* node, const char* name);

VANTOR_EXTERN_C_END
