#include "PemblorException.h"

// Out of line so that the vtable and type information live once, in the
// library, and every module catches the same type.
PemblorException::~PemblorException() = default;
