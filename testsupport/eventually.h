// eventually.h -- waiting in tests for what other threads do.
#pragma once

#include <sollum/mt.h>

// Waits (up to about five seconds, polling every millisecond) until pred
// holds; answers whether it did.
template <class Pred>
bool Eventually(Pred pred)
{
    for (int i = 0; i < 5000; ++i) {
        if (pred())
            return true;
        MSSleep(1);
    }
    return pred();
}
