// dynarray.h -- the growable arrays of fixed-size elements in which the
// document readers keep points, indices, parameter lists and records.
//
// An array is one heap block: a header, then the elements. Callers hold the
// handle, the address of element 0, and every operation takes it. The
// header (count, capacity, element size, growth step, growth type and a
// mark that equals the handle while the array lives) sits before element 0;
// element 0 is aligned to 16 bytes. Elements are plain bytes: they are
// copied and never constructed or destroyed.
//
// Growth types: 1 grows by the step; 2 grows by the step while the count is
// below it and by the count (doubling) once it has reached it. An operation
// that can grow or shrink the block may answer another handle; the old one
// is then invalid. Bad arguments answer null and leave the array as it was.
//
// Archive form (read only): int32 element size (0: no array, nothing more
// follows), int32 step, int32 type, int32 count, then count x element size
// raw bytes.
#pragma once

#include <cstdint>

#include <tallyreel/export.h>

class CArchive;

extern "C" {

TALLYREEL_API void* suDynArrayAlloc(int capacity, int step, int type, int elementSize);
// As suDynArrayAlloc, with every slot in use (count = capacity).
TALLYREEL_API void* suDynArrayAllocSpecial(int capacity, int step, int type, int elementSize);
// An empty array of the prototype's element size, step and type.
TALLYREEL_API void* suDynArrayAlloc1(int capacity, const void* prototype);
// Grows by whole steps until the capacity reaches the minimum (a step of 0
// adds nothing); the count stays.
TALLYREEL_API void* amDynArrayRealloc(void* handle, int minimumCapacity);
TALLYREEL_API int amDynamicArrayCount(const void* handle);
TALLYREEL_API void suDynamicGetStats(const void* handle, int* step, int* type, int* elementSize);
// When capacity x (1 - slack) > count: moves into a block of count slots.
TALLYREEL_API void* amDynamicArrayFreeExtra(void* handle, double slack);
TALLYREEL_API void* amDynamicArrayAdd(void* handle, const void* element);
// Does nothing for null or for a pointer that is no live array.
TALLYREEL_API void amDynamicArrayFree(void* handle);
// Only lowers the count.
TALLYREEL_API void* amDynamicArrayResize(void* handle, int count);
TALLYREEL_API void* amDynamicArrayInsertAt(void* handle, int index, const void* element);
TALLYREEL_API void* amDynamicArraySetAt(void* handle, const void* source, int index, int n);
TALLYREEL_API void amDynamicArrayRemoveAt(void* handle, int index, int n);
TALLYREEL_API void* amDynamicArrayAppend(void* destination, const void* source);
// A copy; tight (non-zero) makes its capacity the count.
TALLYREEL_API void* amDynamicArrayCopy(const void* handle, int tight);
// Sets the count of a live array to n (0 <= n <= capacity; the new elements'
// bytes are left as they are); false, changing nothing, otherwise.
TALLYREEL_API bool suDynArraySetCount(void* handle, int n);

} // extern "C"

// Capacity of a live array (tests and readers that check bounds).
TALLYREEL_API int suDynArrayCapacity(const void* handle);
// Whether the pointer is the handle of a live array.
TALLYREEL_API bool suDynArrayIsLive(const void* handle);

// Reads an array in its archive form; null for element size 0. The header
// is checked before anything is allocated (element size 1-32767, step
// 0-32767, type 1 or 2, count >= 0 and count x size within the bytes left):
// the archive exception (end of file for a count the stream cannot hold,
// generic for the rest); a failed allocation throws the memory exception.
// The array has capacity = count = the stored count.
TALLYREEL_API void* suDynArrayRead(CArchive& ar);

// A typed holder: one handle (null when no array is held). Copying is not
// offered: `assign` copies.
template <class T>
class suDynArray
{
public:
    suDynArray() = default;
    ~suDynArray() { free(); }
    suDynArray(const suDynArray&) = delete;
    suDynArray& operator=(const suDynArray&) = delete;

    void free()
    {
        if (m_handle) {
            amDynamicArrayFree(m_handle);
            m_handle = nullptr;
        }
    }
    bool alloc(int capacity, int step, int type)
    {
        free();
        m_handle = static_cast<T*>(suDynArrayAlloc(capacity, step, type, int(sizeof(T))));
        return m_handle != nullptr;
    }
    int count() const { return m_handle ? amDynamicArrayCount(m_handle) : 0; }
    T* at(int i) { return m_handle + i; }
    const T* at(int i) const { return m_handle + i; }
    // The new element's index, or -1 when the add was refused (the array
    // and its elements stay held).
    int add(const T& element)
    {
        if (!m_handle && !alloc(8, 16, 1))
            return -1;
        void* answer = amDynamicArrayAdd(m_handle, &element);
        if (!answer)
            return -1;
        m_handle = static_cast<T*>(answer);
        return count() - 1;
    }
    void reserve(int n)
    {
        if (m_handle && count() < n)
            m_handle = static_cast<T*>(amDynArrayRealloc(m_handle, n));
    }
    void resize(int n)
    {
        if (m_handle)
            m_handle = static_cast<T*>(amDynamicArrayResize(m_handle, n));
    }
    void removeAt(int i, int n)
    {
        if (m_handle)
            amDynamicArrayRemoveAt(m_handle, i, n);
    }
    void assign(const suDynArray& other)
    {
        if (&other == this)
            return;
        free();
        m_handle = static_cast<T*>(amDynamicArrayCopy(other.m_handle, 0));
    }
    T* handle() const { return m_handle; }
    // Gives up the handle without freeing it.
    T* release()
    {
        T* h = m_handle;
        m_handle = nullptr;
        return h;
    }
    // Takes over a handle (freeing the one held).
    void adopt(void* handle)
    {
        free();
        m_handle = static_cast<T*>(handle);
    }

private:
    T* m_handle = nullptr;
};
