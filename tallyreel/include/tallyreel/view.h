// view.h -- view objects of the CAD host that documents keep between the
// objects the reader needs: the model window's environment with its two
// splitter layouts, and the name of a model-tree node. Readers read them to
// stay in step with the stream and use nothing of them.
//
// Stream forms (loading only; a storing archive writes nothing), with V the
// stream's document version:
//   uiSplitterInfo_c   eight uint16 (rows, columns, six layout words), then
//                      per pane, row by row: two transforms, uint16 word,
//                      uint16 mode (V >= 1117; 0xFFFF reads 0), double value
//                      (V >= 438), string name (V >= 3035). Panes beyond the
//                      fourth are read and dropped.
//   uiUserModelEnv_c   string name, the main layout, two int32 (V >= 904),
//                      the second layout (V >= 1301), two int32 (V >= 2278),
//                      one int32 (V >= 3926).
//   moNodeName_c       string name.
#pragma once

#include <cstdint>
#include <memory>

#include <tallyreel/archive.h>
#include <tallyreel/export.h>
#include <tallyreel/geom.h>
#include <tallyreel/object.h>
#include <tallyreel/text.h>

// One pane of a splitter layout.
struct TALLYREEL_API uiPaneInfo
{
    std::unique_ptr<gcXform_c> viewTransform;   // null until read
    std::unique_ptr<gcXform_c> secondTransform; // null until read
    int32_t paneWord = -1;
    int32_t paneMode = -1;
    double paneValue = -1.0;
    CString paneName;
};

class TALLYREEL_API uiSplitterInfo_c : public CObject
{
    TR_DECLARE_SERIAL(uiSplitterInfo_c)
public:
    static constexpr int kPanes = 4;
    void Serialize(CArchive& ar) override;

    int32_t rows = 1;
    int32_t columns = 1;
    int32_t layoutWords[6] = {};
    uiPaneInfo panes[kPanes]; // numbered row by row
};

class TALLYREEL_API uiUserModelEnv_c : public CObject
{
    TR_DECLARE_SERIAL(uiUserModelEnv_c)
public:
    void Serialize(CArchive& ar) override;

    CString name;
    uiSplitterInfo_c mainLayout;
    int32_t envWord1 = -1;
    int32_t envWord2 = -1;
    uiSplitterInfo_c secondLayout;
    int32_t envWord3 = 0;
    int32_t envWord4 = 0;
    int32_t envWord5 = 0;
};

class TALLYREEL_API moNodeName_c : public CObject
{
    TR_DECLARE_SERIAL(moNodeName_c)
public:
    void Serialize(CArchive& ar) override;

    CString name;
};

// One object of the class (null for a null reference); another class gives
// the bad-class archive exception. The object belongs to the archive's load
// table: readers that are done with it hand it to suDeleteObject.
TALLYREEL_API CArchive& operator>>(CArchive& ar, uiUserModelEnv_c*& object);
TALLYREEL_API CArchive& operator>>(CArchive& ar, uiSplitterInfo_c*& object);
TALLYREEL_API CArchive& operator>>(CArchive& ar, moNodeName_c*& object);
