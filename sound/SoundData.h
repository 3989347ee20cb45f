#pragma once
// A sound's data: RIFF WAVE PCM or ".eog" Ogg Vorbis (plain or behind "CRM"), read from
// the wave archive by name or, failing that, from a file. The content decides the
// format, never the name. Base of the static and the streaming sound buffers.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sound/ReadOnlyFile.h"
#include "sound/VorbisDecoder.h"

class SoundArchive;

// The PCM format record of a sound (tag 1, channels, rate, bytes per second, block
// alignment, bits, extra size 0).
struct WaveFormat {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  uint16_t extraSize = 0;
};

// Where a sound's bytes are: an archive entry (offset, size) or a whole loose file.
struct SoundLocation {
  std::string path;  // the file to open
  uint32_t offset = 0;
  uint32_t size = 0;  // 0: the whole file
  bool inArchive = false;
};

class SoundData {
 public:
  enum Kind { kNone = 0, kWave = 1, kOgg = 2 };
  // A whole sound decoded from Ogg is kept to this many bytes (a quarter of an hour
  // of 44.1 kHz stereo), so a damaged file cannot ask for unbounded memory.
  static constexpr size_t kMaxWholePcm = 160u << 20;

  SoundData();
  virtual ~SoundData();
  SoundData(const SoundData&) = delete;
  SoundData& operator=(const SoundData&) = delete;

  // 1 when the archive has a non-empty entry of that name (read into out), else 0.
  virtual int ReadArchiveEntry(const char* name, std::vector<uint8_t>* out);
  // Every word and block read from a sound file passes through here; nothing to do.
  virtual void BlockHook(uint8_t* data, uint32_t length) {}
  virtual void Reset();
  virtual void Release();
  virtual void SetArchive(SoundArchive* archive, const std::string& path);
  virtual uint32_t GetSize() const { return pcmSize; }
  virtual uint32_t WriteWaveImage();
  // 1 loaded, 0 not a (PCM) WAV.
  virtual int LoadWave(const char* name);
  // 1 loaded, 0 not Ogg, -1 broken Ogg.
  virtual int LoadOgg(const char* name);

  // The same, from bytes in memory.
  int LoadWaveFrom(const uint8_t* data, size_t size);
  int LoadOggFrom(const uint8_t* data, size_t size);

  int Kind() const { return kind; }
  const WaveFormat& Format() const { return format; }
  const std::vector<uint8_t>& Pcm() const { return pcm; }
  const std::vector<uint8_t>& WaveImage() const { return waveImage; }

  // A name's bytes: the archive entry first, then the file of that name. Empty: none.
  bool ReadNamedSound(const char* name, std::vector<uint8_t>* out);
  // Where a name's bytes are, for streams; false when neither exists.
  bool LocateSound(const char* name, SoundLocation* where);

 protected:
  static uint32_t DurationOf(uint32_t bytes, uint32_t bytesPerSecond);
  void SetPcmFormat(int channels, int rate, int bits);

  int32_t inUse = 0;
  int32_t copies = -1;
  uint16_t nextCopy = 0;
  uint32_t durationMs = 0;
  uint32_t positionMs = 0;
  int32_t kind = kNone;
  WaveFormat format;
  std::vector<uint8_t> pcm;
  uint32_t pcmSize = 0;
  std::vector<uint8_t> waveImage;
  std::unique_ptr<ReadOnlyFile> streamFile;
  uint32_t dataOffset = 0;
  int32_t isStream = 0;
  SoundArchive* archive = nullptr;
  std::string archivePath;
  SoundLocation streamEntry;
  VorbisDecoder vorbis;
  uint32_t oggStart = 0;
};

// The layout of a RIFF WAVE image: its PCM format and where its data chunk is.
struct WaveLayout {
  WaveFormat format;
  bool haveFormat = false;
  bool haveData = false;
  size_t dataOffset = 0;     // from the start of the image
  uint32_t dataLength = 0;   // as the chunk announces it
  size_t fmtChunkLength = 0;
};
// 1 a PCM WAVE (data chunk or not), 0 not RIFF WAVE, not PCM or unplayable format.
// Chunks are walked by their lengths; when that finds no data chunk the old 4-byte
// word scan is tried, so every file that scan found still loads.
int ParseWaveLayout(const uint8_t* data, size_t size, WaveLayout* out);
