/*
 * Keeps a table of sound channels on top of the platform audio device and routes calls to them by
 * handle. Init comes first: it creates the device, sizes the table and, given a path, opens the
 * wave archive that sounds are attached to. The Create functions fill a free slot and return a
 * channel number, and AcquireHandle turns that number into a handle for one copy. Playback and
 * parameter calls split the handle again and forward to the buffer in that slot, doing nothing if
 * the slot is empty or out of range. Shutdown undoes Init and releases the sounds before the
 * device.
 */
#include "sound/DirectSoundDevice.h"

#include <algorithm>
#include <new>

#include "platform/MessageBox.h"
#include "sound/StreamBuffer.h"

namespace {

constexpr const char kCaption[] = "MESSAGE";

void Box(const char* text) { platform::MessageBox(0, text, kCaption, platform::MB_OK); }

// Maps Ok to 0 and the failures to consecutive codes from kResultFail up: an AudioResult with
// value 1 gives kResultFail itself, value 2 gives kResultFail + 1.
int32_t ResultOf(platform::AudioResult r) {
  return r == platform::AudioResult::Ok ? 0 : DirectSoundDevice::kResultFail - 1 + static_cast<int32_t>(r);
}

}  // namespace

DirectSoundDevice::DirectSoundDevice() = default;

// The qualified call names this class's own Shutdown; inside a destructor no derived override
// could be reached anyway.
DirectSoundDevice::~DirectSoundDevice() { DirectSoundDevice::Shutdown(); }

// Also the cleanup path for an Init that fails halfway, so it must cope with an empty table and a
// null device.
void DirectSoundDevice::Shutdown() {
  for (auto& s : channelTable) {
    // Sounds go first: they were attached to waveArchive by pointer and their copies were created
    // on directSound, both of which are closed below.
    if (s) s->Release();
    s.reset();
  }
  channelTable.clear();
  if (directSound) directSound->close();
  directSound = nullptr;
  waveArchive.Close();
  // Lets a later Init run in full again instead of returning early.
  initialised = 0;
}

// The single bounds check behind handle lookups. Returns null for a negative channel, one past the
// table, or an empty slot; the table keeps ownership of the buffer.
SoundBuffer* DirectSoundDevice::SoundAt(int32_t channel) const {
  if (channel < 0 || channel >= static_cast<int32_t>(channelTable.size())) return nullptr;
  return channelTable[channel].get();
}

// Writes *copy even when the result is null, so callers must test the pointer before relying on
// the copy.
SoundBuffer* DirectSoundDevice::Resolve(SoundHandle h, int* copy) const {
  int32_t channel = 0, c = 0;
  // The cast is needed because SplitHandle is not const, although it touches no member.
  const_cast<DirectSoundDevice*>(this)->SplitHandle(h, &channel, &c);
  *copy = c;
  return SoundAt(channel);
}

// The channel sits above the low 16 bits and the copy within them: 0x00030002 gives channel 3,
// copy 2.
void DirectSoundDevice::SplitHandle(SoundHandle h, int32_t* channel, int32_t* copy) {
  *channel = h >> 16;
  *copy = h & 0xFFFF;
}

// Slots below kFirstFreeChannel are never handed out here; LoadIntoChannel can still fill them by
// number. Returns -1 when no slot is free or the table is empty.
int32_t DirectSoundDevice::FindFreeChannel() {
  for (int32_t c = kFirstFreeChannel; c < static_cast<int32_t>(channelTable.size()); ++c)
    if (!channelTable[c]) return c;
  return -1;
}

int32_t DirectSoundDevice::Init(platform::WindowHandle w, const char* archivePath, int32_t with3D, int32_t count,
                                int32_t cooperativeLevel, int32_t channels, int32_t sampleRate, int32_t bits) {
  // A repeated call reports success and ignores its new arguments; Shutdown has to come first to
  // change them.
  if (initialised) return 0;
  use3D = with3D;
  window = w;
  platform::AudioDevice& dev = platform::audioDevice();
  platform::AudioResult r = dev.create();
  if (r != platform::AudioResult::Ok) return ResultOf(r);
  // Set only once create() has succeeded, so the failure exits below can close the device through
  // Shutdown, while the exit above has nothing to undo.
  directSound = &dev;
  r = dev.setCooperativeLevel();
  if (r != platform::AudioResult::Ok) {
    Box("DS CooperativeLevl Set FALSE");
    Shutdown();
    return ResultOf(r);
  }
  if (SetPrimaryFormat(channels, sampleRate, bits) != 0) {
    Box("PRIMARY BUFFER CREATE FAILED!");
    Shutdown();
    return kResultFail;
  }
  channelCount = count;
  // A count of zero or less is treated like a failed allocation. failTable_ forces the same
  // failure once and is cleared straight after, so the next Init is unaffected.
  bool allocated = count > 0 && !failTable_;
  failTable_ = false;
  if (allocated) {
    try {
      channelTable.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
      allocated = false;
    }
  }
  if (!allocated) {
    Box("MEMORY GET FAILED");
    Shutdown();
    return kResultFail;
  }
  if (archivePath) {
    waveArchive.Open(archivePath);
    // The path is kept as well as the open archive because Attach hands both to each new sound.
    waveArchivePath = archivePath;
  }
  if (use3D && CreateListener() != 1) {
    Box("DS 3D LISTENER FALSE");
    Shutdown();
    return kResultFail;
  }
  // Set last, so that no failure exit leaves the device marked as ready.
  initialised = 1;
  return 0;
}

// Depends on directSound rather than initialised, because Init calls it before the device counts
// as initialised.
int32_t DirectSoundDevice::SetPrimaryFormat(int32_t channels, int32_t sampleRate, int32_t bits) {
  if (!directSound) return kResultNotInitialised;
  return ResultOf(directSound->setPrimaryFormat(platform::AudioFormat{channels, sampleRate, bits}));
}

int DirectSoundDevice::CreateListener() { return 0; }

// Makes a further copy of the channel's sound and packs channel and copy into one handle. Returns
// 0 when gated or when the channel holds no sound.
SoundHandle DirectSoundDevice::AcquireHandle(int32_t channel) {
  if (Gated()) return 0;
  SoundBuffer* s = SoundAt(channel);
  if (!s) return 0;
  const int copy = s->CreateNext(directSound);
  // A failed copy still names the channel (copy 0), so the caller can free it.
  return MakeSoundHandle(channel, copy < 0 ? 0 : copy);
}

// Returns a channel number, not a handle, or -1 when gated, over kMaxCopies or out of slots. The
// channel must go through AcquireHandle to get a copy that can be addressed.
int32_t DirectSoundDevice::CreateSound(const char* name, int32_t copies) {
  if (Gated()) return -1;
  if (copies > kMaxCopies) return -1;
  const int32_t c = FindFreeChannel();
  if (c < 0) return -1;
  auto s = std::make_unique<SoundBuffer>();
  s->Attach(&waveArchive, waveArchivePath, use3D, window);
  s->Load(name, copies);
  channelTable[c] = std::move(s);
  return c;
}

int32_t DirectSoundDevice::CreateStream(const char* name) {
  if (Gated()) return -1;
  const int32_t c = FindFreeChannel();
  if (c < 0) return -1;
  // A StreamBuffer is stored in the same table as plain sounds, so the forwarding calls below
  // reach it through the SoundBuffer interface.
  auto s = std::make_unique<StreamBuffer>();
  s->Attach(&waveArchive, waveArchivePath, use3D, window);
  s->Open(name);
  channelTable[c] = std::move(s);
  return c;
}

int32_t DirectSoundDevice::CreateSilence(int32_t channels, int32_t sampleRate, int32_t bits) {
  if (Gated()) return -1;
  const int32_t c = FindFreeChannel();
  if (c < 0) return -1;
  auto s = std::make_unique<SoundBuffer>();
  s->Attach(&waveArchive, waveArchivePath, use3D, window);
  s->MakeSilence(channels, sampleRate, bits);
  channelTable[c] = std::move(s);
  return c;
}

// Replaces the sound in a fixed slot and creates its copy at once, so no AcquireHandle is needed.
// Returns 1 on success but also when gated, and 0 for a bad channel or a failed copy.
int DirectSoundDevice::LoadIntoChannel(int32_t channel, const char* name) {
  if (Gated()) return 1;
  if (channel < 0 || channel >= static_cast<int32_t>(channelTable.size())) return 0;
  // An existing buffer object is reused, so handles to this channel stay usable and now address
  // the new sound.
  if (!channelTable[channel]) {
    channelTable[channel] = std::make_unique<SoundBuffer>();
    channelTable[channel]->Attach(&waveArchive, waveArchivePath, use3D, window);
  }
  SoundBuffer* s = channelTable[channel].get();
  // Stop and Release come before Load so that the old data is no longer playing when it is
  // replaced.
  s->Stop(0);
  s->Release();
  s->Load(name, 1);
  return s->CreateNext(directSound) != -1 ? 1 : 0;
}

// Only the channel part of the handle matters; the copy is ignored.
int DirectSoundDevice::LoadIntoHandleChannel(SoundHandle h, const char* name) { return LoadIntoChannel(h >> 16, name); }

int DirectSoundDevice::LoadEffect(const char* name) { return LoadIntoChannel(kEffectChannel, name); }

// Expands to the whole body of a forwarding method: optional gate, lookup, then the call if a
// sound exists. It expects a parameter named h, offers the local copy to the call, and declares
// it, so it fits once per function. Pass true to drop the call while Gated() holds; with false,
// settings still get through.
#define VELM_FORWARD(gated, call)         \
  if (gated && Gated()) return;           \
  int copy = 0;                           \
  if (SoundBuffer* s = Resolve(h, &copy)) \
  s->call

void DirectSoundDevice::Play(SoundHandle h) { VELM_FORWARD(true, Play(copy)); }
void DirectSoundDevice::PlayLoop(SoundHandle h, int32_t loopStart) { VELM_FORWARD(true, PlayLoop(copy, loopStart)); }
void DirectSoundDevice::Stop(SoundHandle h) { VELM_FORWARD(true, Stop(copy)); }
void DirectSoundDevice::SetFrequency(SoundHandle h, int32_t hz) { SetFrequencyClamped(h, hz); }
// Limits the rate to 100 to 100000 Hz before forwarding: 50 becomes 100.
void DirectSoundDevice::SetFrequencyClamped(SoundHandle h, int32_t hz) {
  VELM_FORWARD(false, SetFrequencyClamped(copy, std::clamp(hz, 100, 100000)));
}
// The change is forwarded as it is, without the clamping that the absolute setters apply here; the
// same goes for AdjustPan and AdjustVolume.
void DirectSoundDevice::AdjustFrequency(SoundHandle h, int32_t delta) { VELM_FORWARD(false, AdjustFrequency(copy, delta)); }
void DirectSoundDevice::SetPan(SoundHandle h, int32_t pan) { SetPanClamped(h, pan); }
// Pan runs from -10000, fully left, to 10000, fully right, with 0 in the centre.
void DirectSoundDevice::SetPanClamped(SoundHandle h, int32_t pan) {
  VELM_FORWARD(false, SetPanClamped(copy, std::clamp(pan, -10000, 10000)));
}
void DirectSoundDevice::AdjustPan(SoundHandle h, int32_t delta) { VELM_FORWARD(false, AdjustPan(copy, delta)); }
void DirectSoundDevice::PanLeft(SoundHandle h) { SetPanClamped(h, -10000); }
void DirectSoundDevice::PanRight(SoundHandle h) { SetPanClamped(h, 10000); }
void DirectSoundDevice::SetVolume(SoundHandle h, int32_t volume) { SetVolumeClamped(h, volume); }
// The DirectSound scale in hundredths of a decibel: 0 is full volume and -10000 is silence, so a
// positive value is cut to 0.
void DirectSoundDevice::SetVolumeClamped(SoundHandle h, int32_t volume) {
  VELM_FORWARD(false, SetVolumeClamped(copy, std::clamp(volume, -10000, 0)));
}
void DirectSoundDevice::AdjustVolume(SoundHandle h, int32_t delta) { VELM_FORWARD(false, AdjustVolume(copy, delta)); }
void DirectSoundDevice::PlayLoopFromMs(SoundHandle h, int32_t ms) { VELM_FORWARD(true, PlayLoopFromMs(copy, ms)); }
void DirectSoundDevice::FadeOut(SoundHandle h, int32_t seconds) { VELM_FORWARD(false, FadeOut(copy, seconds)); }
void DirectSoundDevice::FadeIn(SoundHandle h, int32_t seconds) { VELM_FORWARD(true, FadeIn(copy, seconds)); }
// Fades in copy 0 over 3 seconds whatever copy the handle names, and without the gate that FadeIn
// applies.
void DirectSoundDevice::FadeInMusic(SoundHandle h) {
  int copy = 0;
  if (SoundBuffer* s = Resolve(h, &copy)) s->FadeIn(0, 3);
}
void DirectSoundDevice::FadeOutMusic(SoundHandle h, int32_t seconds) { VELM_FORWARD(false, FadeOut(copy, seconds)); }
void DirectSoundDevice::RemoveEffects(SoundHandle h) { VELM_FORWARD(false, RemoveEffects(copy)); }
void DirectSoundDevice::SetEcho(SoundHandle h, const void* p) { VELM_FORWARD(false, SetEcho(copy, p)); }
void DirectSoundDevice::SetChorus(SoundHandle h, const void* p) { VELM_FORWARD(false, SetChorus(copy, p)); }
void DirectSoundDevice::SetCompressor(SoundHandle h, const void* p) { VELM_FORWARD(false, SetCompressor(copy, p)); }
void DirectSoundDevice::SetDistortion(SoundHandle h, const void* p) { VELM_FORWARD(false, SetDistortion(copy, p)); }
void DirectSoundDevice::SetFlanger(SoundHandle h, const void* p) { VELM_FORWARD(false, SetFlanger(copy, p)); }
void DirectSoundDevice::SetGargle(SoundHandle h, const void* p) { VELM_FORWARD(false, SetGargle(copy, p)); }
void DirectSoundDevice::SetParamEq(SoundHandle h, const void* p) { VELM_FORWARD(false, SetParamEq(copy, p)); }
void DirectSoundDevice::SetReverb(SoundHandle h, int32_t preset, const void* p) {
  VELM_FORWARD(false, SetReverb(copy, preset, p));
}
// Seek, Service, Pause and Resume pass no copy on, so handles to different copies of one channel
// have the same effect.
void DirectSoundDevice::Seek(SoundHandle h, int32_t ms) { VELM_FORWARD(false, Seek(ms)); }
void DirectSoundDevice::Service(SoundHandle h) { VELM_FORWARD(true, Service()); }
void DirectSoundDevice::Pause(SoundHandle h) { VELM_FORWARD(false, Pause()); }
void DirectSoundDevice::Resume(SoundHandle h, int32_t value) { VELM_FORWARD(false, Resume(value)); }
void DirectSoundDevice::Set3DParameters(SoundHandle h, const float* position, const float* velocity) {
  VELM_FORWARD(false, Set3DParameters(copy, position, velocity));
}
void DirectSoundDevice::SetRestartTrack(SoundHandle h, const char* name, int32_t volume, int32_t loop) {
  VELM_FORWARD(true, SetRestartTrack(name, volume, loop));
}

#undef VELM_FORWARD

int DirectSoundDevice::IsPlaying(SoundHandle h) {
  int copy = 0;
  SoundBuffer* s = Resolve(h, &copy);
  return s ? s->IsPlaying(copy) : 0;
}

uint32_t DirectSoundDevice::GetDurationMs(SoundHandle h) {
  int copy = 0;
  SoundBuffer* s = Resolve(h, &copy);
  return s ? s->GetDurationMs() : 0;
}

uint32_t DirectSoundDevice::GetDataSize(SoundHandle h) {
  int copy = 0;
  SoundBuffer* s = Resolve(h, &copy);
  return s ? s->GetSize() : 0;
}

uint32_t DirectSoundDevice::GetPositionMs(SoundHandle h) {
  int copy = 0;
  SoundBuffer* s = Resolve(h, &copy);
  return s ? s->GetPositionMs() : 0;
}

// A missing sound reports -10000, the silent end of the scale, because 0 would mean full volume.
int32_t DirectSoundDevice::GetVolume(SoundHandle h) {
  int copy = 0;
  SoundBuffer* s = Resolve(h, &copy);
  return s ? s->GetVolume(copy) : -10000;
}

// Stops whatever is playing on either change of the flag, so clearing it does not bring earlier
// sounds back.
void DirectSoundDevice::SetSoundOff(int32_t flag) {
  soundOff = flag;
  StopAll();
}

// Takes a handle, not a channel number, and frees the whole channel with all its copies. Other
// handles to it then resolve to nothing, until the slot is reused and they address the new sound.
void DirectSoundDevice::FreeChannel(SoundHandle h) {
  const int32_t channel = h >> 16;
  if (channel < 0 || channel >= static_cast<int32_t>(channelTable.size()) || !channelTable[channel]) return;
  channelTable[channel]->Release();
  channelTable[channel].reset();
}

// Empties the slots but keeps the table's size, so new sounds can be created without another Init.
void DirectSoundDevice::FreeAllChannels() {
  for (auto& s : channelTable) {
    if (s) s->Release();
    s.reset();
  }
}

// Calls each buffer's Stop directly, past the gate in DirectSoundDevice::Stop, so it works while
// calls are gated.
void DirectSoundDevice::StopAll() {
  for (auto& s : channelTable) {
    if (!s) continue;
    for (int c = 0; c < s->GetCopies(); ++c)
      if (s->IsPlaying(c)) s->Stop(c);
  }
}
