// undo_step.h -- a test's undo step that stops the test where its block
// could not begin. Without the block the changes would be made unrecorded,
// and undoing the steps recorded before them would meet what they freed.
#pragma once

#include <stdexcept>

#include <sollum/undo.h>

// Opens an undo block of the kind; throws (which stops the test) when the
// block could not begin.
inline void UndoStepBegin(int32_t kind = UNDO_COMPLETE)
{
    UndoBlockBegin(kind, nullptr, nullptr);
    if (!UndoBlockIsEmpty())
        throw std::runtime_error("the undo block could not begin");
}

// Runs body as one undo step.
template <class Body>
void UndoStep(Body&& body)
{
    UndoStepBegin();
    body();
    UndoBlockEnd();
}
