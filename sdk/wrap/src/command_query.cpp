// command_query.cpp -- the holder of a command, its arguments and values.
#include <ztwrap/command.h>

void CZtCommandQuery::create(CZtCommandQuery*& owner)
{
    // new frees the memory itself when the constructor throws. A holder the
    // owner still has is freed first rather than lost.
    auto* made = new CZtCommandQuery;
    release(owner);
    owner = made;
}

void CZtCommandQuery::release(CZtCommandQuery*& owner)
{
    delete owner;
    owner = nullptr;
}
