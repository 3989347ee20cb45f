/*
 * Builds the test inputs in memory: a repeatable signal, its PCM bytes, and WAV, Ogg and CRM
 * images around them, with a scratch directory for tests that need real files. The pieces chain
 * together, from Signal through Pcm16 to Wav, or from Signal through Ogg to Crm. The WAV options
 * and CRM fields are written as given, so a test can ask for a header that contradicts its
 * contents.
 */
#include "SoundFixtures.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

namespace fixtures {

std::vector<int16_t> Signal(size_t frames, int channels, uint32_t seed) {
  std::vector<int16_t> out(frames * channels);
  // The standard fixes this generator's sequence, so a seed gives the same noise on each run.
  std::mt19937 rng(seed);
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) {
      const double t = static_cast<double>(i) / 44100.0;
      // A tone of rising pitch, at 220 Hz upward on the first channel and 420 on the second, so
      // swapped or shifted channels do not match. The parts add up to at most 0.5, which keeps the
      // result within 16 bits.
      const double v = 0.4 * std::sin(2 * M_PI * (220.0 + 200.0 * c) * t * (1 + t)) +
                       0.1 * (static_cast<int>(rng() % 2001) - 1000) / 1000.0;
      out[i * channels + c] = static_cast<int16_t>(v * 32767);
    }
  return out;
}

Bytes Pcm16(const std::vector<int16_t>& s) {
  Bytes b(s.size() * 2);
  std::memcpy(b.data(), s.data(), b.size());
  return b;
}

namespace {
void U32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void U16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Tag(Bytes& b, const char* t) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i]));
}
}  // namespace

Bytes Chunk(const char* id, const Bytes& body) {
  Bytes b;
  Tag(b, id);
  U32(b, static_cast<uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  // The pad byte is not counted in the length field: a body of 25 declares 25 but takes 26.
  if (body.size() & 1) b.push_back(0);
  return b;
}

Bytes Wav(int channels, int rate, int bits, const Bytes& pcm, const WavOptions& o) {
  Bytes fmt;
  U16(fmt, o.formatTag);
  U16(fmt, static_cast<uint16_t>(channels));
  U32(fmt, static_cast<uint32_t>(rate));
  U32(fmt, static_cast<uint32_t>(rate * channels * bits / 8));
  U16(fmt, static_cast<uint16_t>(channels * bits / 8));
  U16(fmt, static_cast<uint16_t>(bits));
  Bytes body;
  Tag(body, "WAVE");
  Bytes f = Chunk("fmt ", fmt);
  body.insert(body.end(), f.begin(), f.end());
  body.insert(body.end(), o.chunkBeforeData.begin(), o.chunkBeforeData.end());
  Tag(body, "data");
  // UINT32_MAX stands for the true size; another value is written even if it is wrong. The RIFF
  // length below counts the real bytes either way.
  U32(body, o.declaredDataLength == UINT32_MAX ? static_cast<uint32_t>(pcm.size()) : o.declaredDataLength);
  body.insert(body.end(), pcm.begin(), pcm.end());
  body.insert(body.end(), o.afterData.begin(), o.afterData.end());
  Bytes out;
  Tag(out, "RIFF");
  U32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes Ogg(const std::vector<int16_t>& samples, int channels, int rate) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  vorbis_encode_init_vbr(&vi, channels, rate, 0.1f);
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  // A fixed serial number keeps the output the same from run to run.
  ogg_stream_init(&os, 1234);
  Bytes out;
  auto flushPages = [&](bool force) {
    ogg_page og;
    // A forced flush also writes a page that is not yet full; otherwise packets wait until one is.
    while (force ? ogg_stream_flush(&os, &og) : ogg_stream_pageout(&os, &og)) {
      out.insert(out.end(), og.header, og.header + og.header_len);
      out.insert(out.end(), og.body, og.body + og.body_len);
    }
  };
  ogg_packet h0, h1, h2;
  vorbis_analysis_headerout(&vd, &vc, &h0, &h1, &h2);
  ogg_stream_packetin(&os, &h0);
  ogg_stream_packetin(&os, &h1);
  ogg_stream_packetin(&os, &h2);
  // Ogg Vorbis requires the audio to begin on a fresh page after the headers.
  flushPages(true);
  const size_t frames = samples.size() / channels;
  size_t at = 0;
  bool done = false;
  while (!done) {
    const size_t n = std::min<size_t>(1024, frames - at);
    if (n == 0) {
      // Writing 0 samples marks the end of input; the encoder then releases its last blocks, and
      // the packet flagged e_o_s ends the outer loop.
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) buf[c][i] = samples[(at + i) * channels + c] / 32768.0f;
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      at += n;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        flushPages(false);
        if (op.e_o_s) done = true;
      }
    }
  }
  flushPages(true);
  ogg_stream_clear(&os);
  // The block and the DSP state refer to what was set up before them, so they are cleared in
  // reverse order, with vi last.
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

Bytes Crm(const Bytes& ogg, uint32_t announced, uint8_t byte3) {
  Bytes b = {'C', 'R', 'M', byte3};
  U32(b, announced);
  b.insert(b.end(), ogg.begin(), ogg.end());
  return b;
}

std::string ScratchDir() {
  // Runs once per process, so all files of a run share one directory with a random suffix.
  static std::string dir = [] {
    auto p = std::filesystem::temp_directory_path() / ("velm_sound_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(p);
    return p.string();
  }();
  return dir;
}

std::string WriteFile(const std::string& name, const Bytes& bytes) {
  const std::string path = ScratchDir() + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  // If the file cannot be opened, the path is still returned and the caller finds nothing there.
  if (f) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path;
}

}  // namespace fixtures
