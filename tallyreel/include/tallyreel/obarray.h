// obarray.h -- `suObArray`, the document objects' array of object pointers.
//
// Its stream form is the object array's: a count, then each element as an
// object. The array does not own its elements: owners free them with
// `deleteAll`, which deletes an element only when no load table owns it
// (see suDeleteObject), so elements read from a stream, which the stream
// may also reference elsewhere, are freed once, by their table.
#pragma once

#include <memory>

#include <tallyreel/archive.h>
#include <tallyreel/export.h>
#include <tallyreel/object.h>

class TALLYREEL_API suObArray : public CObArray
{
    TR_DECLARE_SERIAL(suObArray)
public:
    static const CRuntimeClass* GetThisClass() { return staticClass(); }

    // Appends the pointer; answers its index.
    int append(CObject* object);
    // The index of the first element that is this pointer; appended when none is.
    int addUnique(CObject* object);
    // Appends, in order, each element of the other array this one does not
    // hold yet; answers the other's element count.
    int addAllUnique(const suObArray& other);
    // Deletes every element (suDeleteObject), nulls the slots, then empties
    // the array.
    void deleteAll();
    // Whether every slot is null (true for no slots).
    bool isEmpty() const;

    // Loading only (nothing on a storing archive): an int32 presence flag;
    // when it is not 0 a new array is made, stored in `array` and read (its
    // own class tag is not in the stream); when it is 0 `array` becomes null.
    // A failure while reading leaves the array made so far in `array`.
    static void serializeIn(CArchive& ar, std::unique_ptr<suObArray>& array);
};
