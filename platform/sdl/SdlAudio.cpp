/*
 * Plays the mixer's output through one SDL audio device, held by a single shared instance. create
 * must come first; setPrimaryFormat then opens and starts the device, after which SDL calls back
 * on its own thread for samples. Buffers can be made before the device is open.
 */
#include "platform/sdl/SdlAudio.h"

#include <SDL.h>

namespace platform::sdl {

SdlAudio& SdlAudio::instance() {
  // Never deleted, so the mixer is still there for a callback that runs during exit.
  static SdlAudio* a = new SdlAudio();
  return *a;
}

AudioResult SdlAudio::create() {
  if (!subsystem_) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return AudioResult::Failed;
    subsystem_ = true;
  }
  return AudioResult::Ok;
}

AudioResult SdlAudio::setCooperativeLevel() { return subsystem_ ? AudioResult::Ok : AudioResult::NotInitialised; }

AudioResult SdlAudio::setPrimaryFormat(const AudioFormat& f) {
  if (!subsystem_) return AudioResult::NotInitialised;
  if (device_) return AudioResult::Ok;
  // The mixer always produces 44.1 kHz stereo 16 bits; SDL converts if it must.
  SDL_AudioSpec want{};
  SDL_AudioSpec have{};
  want.freq = Mixer::kRate;
  want.format = AUDIO_S16SYS;
  want.channels = Mixer::kChannels;
  want.samples = 1024;
  want.callback = &SdlAudio::callback;
  want.userdata = this;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) return AudioResult::Failed;
  // Keeps playing while the window is inactive: SDL does not pause on focus loss.
  SDL_PauseAudioDevice(device_, 0);
  return AudioResult::Ok;
}

AudioResult SdlAudio::createBuffer(const AudioBufferDesc& desc, std::unique_ptr<AudioBuffer>* out) {
  if (!subsystem_) return AudioResult::NotInitialised;
  return mixer_.createBuffer(desc, out);
}

void SdlAudio::close() {
  // The device goes first: closing it ends the callbacks before the subsystem shuts down.
  if (device_) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  if (subsystem_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
  }
}

void SdlAudio::callback(void* user, uint8_t* stream, int len) {
  auto* self = static_cast<SdlAudio*>(user);
  // len is in bytes and a stereo frame of 16 bits takes 4: 4096 bytes are 1024 frames.
  self->mixer_.render(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / 4);
}

}  // namespace platform::sdl
