// docparts.cpp -- the document parts beside the display lists.
#include <tallyreel/docparts.h>
