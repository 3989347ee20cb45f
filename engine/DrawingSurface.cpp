/*
 * Makes pixel locking fail until a class with storage overrides it.
 */
#include "engine/DrawingSurface.h"

void* DrawingSurface::LockPixels() { return FailLock(kEngineErrorNotSupported); }
