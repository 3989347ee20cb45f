/*
 * Defines the virtual destructor, so deleting through a Screen pointer destroys the derived
 * screen.
 */
#include "app/Screen.h"

Screen::~Screen() = default;
