/*
 * Defines the device base's constructor and destructor, both defaulted, out of line.
 */
#include "sound/SoundDevice.h"

#include "sound/SoundArchive.h"

SoundDevice::SoundDevice() = default;

SoundDevice::~SoundDevice() = default;
