// main.cpp -- the reference of the console program's start-up benchmark: a
// program that links the same libraries as glisten, makes its host and
// ends at once.
#include "../../apphost.h"

int main()
{
    static CTuloClient client;
    AppHostCreateBare(&client);
    AppHostDestroy();
    return 0;
}
