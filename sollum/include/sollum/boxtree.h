// boxtree.h -- a lazily built bounding-box hierarchy over caller-owned
// elements, enumerated against a caller's box test (a ray, a region).
//
// An element is any caller record whose first pointer-sized word is free for
// the tree: while the element is in the tree that word links it into a
// node's list. The tree never allocates, copies or frees elements; their
// boxes come from the getbox callback (six floats: minimum x, y, z, then
// maximum x, y, z; it may fill and return the scratch array).
//
// The hierarchy is built by the first enumeration with a test and dropped by
// BoxTreeAddElement and BoxTreeInvalidate; while unbuilt, every element sits
// in the root's list. Building splits a node of more than 8 elements at the
// centre of its box into up to eight children; an element reaching across a
// centre plane by more than 15 % of the node's largest extent stays in the
// node, and children of at most three elements are folded back into their
// parent. Element boxes are read only while building and enumerating: a
// caller that moves an element invalidates the tree first.
//
// No locking; an enumeration may build the tree, so enumerations overlap
// other operations only when the tree is known to be built.
#pragma once

#include <stdint.h>

#include <sollum/export.h>

typedef const float* (*BoxTreeGetBoxFn)(void* context, void* element, float* scratch);
// Non-zero when the box may hold what is looked for.
typedef int (*BoxTreeTestFn)(void* user, const float* min, const float* max);
// A non-zero answer ends the enumeration and is returned.
typedef int (*BoxTreeVisitFn)(void* user, void* element);
typedef void (*BoxTreeClearFn)(void* context, void* element);

typedef struct BoxTreeNode
{
    float box[6];                 // minimum x, y, z, maximum x, y, z
    void* elements;               // the first element; each links to the next by its first word
    struct BoxTreeNode* child[8]; // bit 0 upper side in x, bit 1 in y, bit 2 in z
} BoxTreeNode;

typedef struct BoxTree
{
    BoxTreeNode root;
    BoxTreeGetBoxFn getBox;
    void* context;
    int32_t built;
} BoxTree;

SOLLUM_EXTERN_C_BEGIN

// A failed allocation passes to the caller's frame (with none, null).
SOLLUM_API BoxTree* BoxTreeCreate(void* context, BoxTreeGetBoxFn getBox);
// Invalidates a built tree, then puts the element at the head of the root's
// list.
SOLLUM_API void BoxTreeAddElement(BoxTree* tree, void* element);
// A built tree: every element goes back to the root's list, the child nodes
// are freed and the tree is unbuilt.
SOLLUM_API void BoxTreeInvalidate(BoxTree* tree);
// Without a test: visits every element (the root's, then each node's, depth
// first, children in index order). With a test: builds the tree when needed,
// then visits the elements whose boxes pass the test, under nodes whose
// boxes pass it. The first non-zero visit answer, else 0. A node allocation
// failing while building passes to the caller's frame and leaves the tree
// unbuilt with every element in the root's list.
SOLLUM_API int BoxTreeEnumerate(BoxTree* tree, void* user, BoxTreeTestFn test, BoxTreeVisitFn visit);
// Hands every element, the root's included, to fn (which may free it), frees
// the child nodes, and leaves the tree empty and unbuilt.
SOLLUM_API void BoxTreeClear(BoxTree* tree, BoxTreeClearFn fn);
// Frees the nodes and the record; the elements are not touched.
SOLLUM_API void BoxTreeDestroy(BoxTree* tree);

SOLLUM_EXTERN_C_END
