// dlists.h -- the display lists of a part or an assembly document.
//
// For now the lists read only the stream's leading "present" word and hold
// nothing else, so every document converts to the empty model; the full
// display-list stream reader replaces these classes.
#pragma once

#include <cstdint>

#include <tallyreel/export.h>
#include <tallyreel/text.h>

class CArchive;
class dlModel;

class TALLYREEL_API CDisplayListsBase
{
public:
    virtual ~CDisplayListsBase();
    virtual bool convert(dlModel* model, const CString& path);
    virtual bool isEmpty() const = 0;
    virtual int isAssembly() const = 0;
    // Reads the lists from the "DisplayLists" stream.
    virtual void read(CArchive& ar);

    int32_t present = 0; // 0: the stream holds nothing more
};

class TALLYREEL_API CPartDisplayLists : public CDisplayListsBase
{
public:
    bool isEmpty() const override { return true; }
    int isAssembly() const override { return 0; }
};

class TALLYREEL_API CAssmDisplayLists : public CDisplayListsBase
{
public:
    bool isEmpty() const override { return true; }
    int isAssembly() const override { return 1; }
};
