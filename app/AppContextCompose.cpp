// PLACEHOLDER: composing the message and choice windows into the work surface comes
// with the message window; until then both only give the work surface back.
#include "app/AppContext.h"

DrawingSurface* AppContext::RestoreScreen() { return workSurface; }

DrawingSurface* AppContext::ComposeScreen() { return workSurface; }
