/*
 * Decodes movie files into a current picture and queued sound, paced by a millisecond clock that
 * runs while a slot plays. Packets go from the demuxer into one queue per stream, then through the
 * decoders; pictures are scaled for drawing and sound is resampled for the mixer. The clock moves
 * and decoding happens in update(), reached from run, pollEvent, seek, compose and, in headless
 * mode, an advance hook. Slots enter a shared list on construction, which the drawing and
 * visibility functions walk. Just the sound queue is locked; the other slot state has no lock of
 * its own.
 */
#include "platform/ffmpeg/FfmpegMovie.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <vector>

#include <SDL.h>

#include "platform/Audio.h"
#include "platform/FileSystem.h"
#include "platform/headless/Headless.h"
#include "platform/mixer/Mixer.h"

namespace platform::ffmpeg {
namespace {

// How far the decoded audio runs ahead of the movie clock.
constexpr double kAudioLeadMs = 400.0;
// The longest a frame is shown, and the furthest a timestamp may lie beyond the last
// frame's end: a damaged or hostile file claiming more (a frame of ten hours, a jump of a
// day) goes on at once, so the movie ends within seconds of what it really holds.
constexpr double kMaxFrameMs = 5000.0;
// Sound slower than this is no movie sound (at 1 Hz a few bytes would last an hour).
constexpr int kMinSampleRate = 4000;

// Decoded movie audio (44.1 kHz stereo) waiting for the mixer.
class AudioQueue final : public Mixer::Source {
 public:
  // Adds to acc, so other sources' sound stays in the mix. While inactive it returns without
  // consuming anything, which lets a paused movie resume with the same samples. If too few are
  // queued, the rest of acc is left as it was.
  void mixInto(int32_t* acc, size_t frames) override {
    std::lock_guard<std::mutex> g(m_);
    if (!active_) return;
    const size_t n = std::min(frames, samples_.size() / 2);
    for (size_t i = 0; i < n * 2; ++i) {
      // The gain is 16.16 fixed point: a sample of 10000 at gain 32768 adds 5000. The 64-bit
      // product leaves room for gains above 65536.
      acc[i] += static_cast<int32_t>((static_cast<int64_t>(samples_.front()) * gain_) >> 16);
      samples_.pop_front();
    }
  }
  // A frame is a left and right pair, so 100 frames append 200 values.
  void push(const int16_t* s, size_t frames) {
    std::lock_guard<std::mutex> g(m_);
    samples_.insert(samples_.end(), s, s + frames * 2);
  }
  void clear() {
    std::lock_guard<std::mutex> g(m_);
    samples_.clear();
  }
  size_t queuedFrames() {
    std::lock_guard<std::mutex> g(m_);
    return samples_.size() / 2;
  }
  void setActive(bool a) {
    std::lock_guard<std::mutex> g(m_);
    active_ = a;
  }
  void setGain(int32_t q16) {
    std::lock_guard<std::mutex> g(m_);
    gain_ = q16;
  }

 private:
  std::mutex m_;
  std::deque<int16_t> samples_;
  // 65536 is unity gain.
  int32_t gain_ = 65536;
  bool active_ = false;
};

class FfmpegSlot;
// Never destroyed: slots owned by the program's globals go after main returns.
std::vector<FfmpegSlot*>& Slots() {
  static auto* slots = new std::vector<FfmpegSlot*>;
  return *slots;
}

// Milliseconds of the clock movies follow: headless virtual time exactly (no poll creep).
uint64_t NowMs() {
  if (CurrentBackend() == BackendKind::Headless) return headless::Elapsed();
  return SDL_GetTicks64();
}

// Without an open output nothing takes the movie's samples, so the movie keeps time by
// the clock alone and its sound is dropped.
bool AudioOutputOpen() { return audioDevice().isOpen(); }

void EnsureHeadlessHook();

// A null fmt_ means closed, and a stream index of -1 means that stream is absent or unusable.
// Rate, rectangle, visibility and gain belong to the slot, not the file, so they survive opening
// another movie.
class FfmpegSlot final : public MovieSlot {
 public:
  explicit FfmpegSlot(WindowHandle owner) : owner_(owner) {
    Slots().push_back(this);
    EnsureHeadlessHook();
  }
  ~FfmpegSlot() override {
    close();
    Slots().erase(std::remove(Slots().begin(), Slots().end(), this), Slots().end());
  }

  // Opens paused at time 0; the clock does not move until run(). A stream whose decoder cannot be
  // opened is treated as absent, and the movie goes on with the other one.
  bool open(const char* pathSjis) override {
    close();
    if (!pathSjis || !*pathSjis) return false;
    const std::string path = NativePath(pathSjis);
    if (avformat_open_input(&fmt_, path.c_str(), nullptr, nullptr) != 0) {
      // FFmpeg has already freed the context on this failure, so there is nothing to close.
      fmt_ = nullptr;
      return false;
    }
    if (avformat_find_stream_info(fmt_, nullptr) < 0) return fail();
    vs_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    as_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (vs_ >= 0 && !openDecoder(vs_, &vdec_)) vs_ = -1;
    if (as_ >= 0 && !openDecoder(as_, &adec_)) as_ = -1;
    if (as_ >= 0 && adec_->sample_rate < kMinSampleRate) {
      avcodec_free_context(&adec_);
      as_ = -1;
    }
    if (vs_ < 0 && as_ < 0) return fail();
    if (as_ >= 0) {
      AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
      if (swr_alloc_set_opts2(&swr_, &stereo, AV_SAMPLE_FMT_S16, Mixer::kRate, &adec_->ch_layout, adec_->sample_fmt,
                              adec_->sample_rate, 0, nullptr) < 0 ||
          swr_init(swr_) < 0) {
        avcodec_free_context(&adec_);
        as_ = -1;
      } else {
        // The mixer gets the address of audio_, so close() has to take it out again before the
        // slot goes away.
        ActiveMixer().addSource(&audio_);
      }
    }
    pkt_ = av_packet_alloc();
    frm_ = av_frame_alloc();
    if (!pkt_ || !frm_) return fail();
    // FFmpeg gives microseconds, and ten 100 ns units make one: 2 s is 2000000 here and becomes
    // 20000000. An unknown duration is negative and becomes 0.
    duration100ns_ = fmt_->duration > 0 ? fmt_->duration * 10 : 0;
    // Needs the final vs_ and as_, because a stream at -1 is marked as ended from the start.
    resetPlayState(0);
    return true;
  }
  bool isOpen() const override { return fmt_ != nullptr; }

  void setRect(int32_t x, int32_t y, int32_t w, int32_t h) override {
    // A size of 0 makes showFrame use the movie's own size. A new position counts at the next
    // compose, a new size when the next frame is decoded.
    rect_ = {x, y, std::max(w, 0), std::max(h, 0)};
  }
  void setVisible(bool v) override { visible_ = v; }
  void setHideCursor(bool h) override { hideCursor_ = h; }

  bool run() override {
    if (!fmt_) return false;
    if (!running_) {
      running_ = true;
      // Restarts the measurement here so the time before run() is not added to the movie.
      lastTick_ = NowMs();
      audio_.setActive(true);
    }
    update();
    return true;
  }
  bool pause() override {
    if (!fmt_) return false;
    // Must come before running_ is cleared, or the time played since the last update would be
    // lost.
    advanceClock();
    running_ = false;
    audio_.setActive(false);
    return true;
  }
  bool stop() override { return pause(); }

  // Also drives decoding, so polling alone keeps a movie going. Complete is reported once, until a
  // seek or a new open rearms it.
  MovieEvent pollEvent() override {
    update();
    if (!fmt_ || completeSent_ || !ended()) return MovieEvent::None;
    completeSent_ = true;
    return MovieEvent::Complete;
  }
  // Positions are in 100 ns units: 20000000 becomes 2000000 microseconds for FFmpeg and 2000 ms
  // for the clock. The file's own start time is added because its timestamps need not begin at 0.
  bool seek(int64_t pos100ns) override {
    if (!fmt_) return false;
    const int64_t ts = std::max<int64_t>(pos100ns, 0) / 10 + (fmt_->start_time != AV_NOPTS_VALUE ? fmt_->start_time : 0);
    av_seek_frame(fmt_, -1, ts, AVSEEK_FLAG_BACKWARD);
    // Drops what the decoders hold from the old position; otherwise frames from before the seek
    // would still come out.
    if (vdec_) avcodec_flush_buffers(vdec_);
    if (adec_) avcodec_flush_buffers(adec_);
    // The clock goes to the requested position although the demuxer may land on an earlier key
    // frame. Frames ending before the clock are still due, so decode() runs through them up to the
    // target.
    resetPlayState(static_cast<double>(std::max<int64_t>(pos100ns, 0)) / 10000.0);
    lastTick_ = NowMs();
    update();
    return true;
  }
  bool setRate(double r) override {
    // Written this way round so that NaN is refused along with zero and negative rates.
    if (!(r > 0)) return false;
    // The time elapsed so far has to count at the old rate.
    advanceClock();
    rate_ = r;
    if (r != 1.0) audio_.clear();
    return true;
  }
  int64_t duration100ns() const override { return duration100ns_; }
  bool setVolume(int32_t v) override {
    if (as_ < 0 || v < -10000 || v > 0) return false;
    audio_.setGain(mixerGainQ16(v));
    return true;
  }
  bool hasAudio() const override { return as_ >= 0; }
  // Returns null, with w and h untouched, until a first picture is decoded. The pointer holds
  // until the next decoded picture or close().
  const uint32_t* frame(int32_t* w, int32_t* h) override {
    if (picture_.empty()) return nullptr;
    *w = picW_;
    *h = picH_;
    return picture_.data();
  }

  // Advances the clock and decodes what falls due.
  void update() {
    if (!fmt_) return;
    advanceClock();
    decode();
  }
  // The pitch counts pixels, not bytes. The picture is clipped to the target pixel by pixel: with
  // rect_.x at -10, its first ten columns are skipped.
  void compose(WindowHandle window, uint32_t* px, int32_t width, int32_t height, int32_t pitch) {
    if (window != owner_ || !visible_ || picture_.empty()) return;
    update();
    for (int32_t y = 0; y < picH_; ++y) {
      const int32_t dy = rect_.y + y;
      if (dy < 0 || dy >= height) continue;
      for (int32_t x = 0; x < picW_; ++x) {
        const int32_t dx = rect_.x + x;
        if (dx >= 0 && dx < width) px[static_cast<size_t>(dy) * pitch + dx] = picture_[static_cast<size_t>(y) * picW_ + x];
      }
    }
  }
  bool shows(WindowHandle window) const { return window == owner_ && visible_ && !picture_.empty(); }

 private:
  struct Box {
    int32_t x = 0, y = 0, w = 0, h = 0;
  };

  // Lets open() give up at any stage and leave the slot closed.
  bool fail() {
    close();
    return false;
  }
  bool openDecoder(int index, AVCodecContext** ctx) {
    const AVCodecParameters* par = fmt_->streams[index]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) return false;
    *ctx = avcodec_alloc_context3(codec);
    if (!*ctx || avcodec_parameters_to_context(*ctx, par) < 0 || avcodec_open2(*ctx, codec, nullptr) < 0) {
      // Also accepts a null context, so one branch covers all three failures and leaves *ctx null.
      avcodec_free_context(ctx);
      return false;
    }
    return true;
  }
  // Works from any stage of a partial open, since the FFmpeg free functions used here accept null.
  void close() {
    if (as_ >= 0 || swr_) ActiveMixer().removeSource(&audio_);
    audio_.clear();
    audio_.setActive(false);
    for (auto* q : {&vq_, &aq_})
      for (AVPacket* p : *q) av_packet_free(&p);
    vq_.clear();
    aq_.clear();
    swr_free(&swr_);
    sws_freeContext(sws_);
    sws_ = nullptr;
    avcodec_free_context(&vdec_);
    avcodec_free_context(&adec_);
    av_frame_free(&frm_);
    av_packet_free(&pkt_);
    if (fmt_) avformat_close_input(&fmt_);
    vs_ = as_ = -1;
    running_ = false;
    picture_.clear();
  }
  // Puts the clock and both stream ends at the same point, so decoding resumes from there. It does
  // not touch lastTick_ or running_.
  void resetPlayState(double clockMs) {
    for (auto* q : {&vq_, &aq_})
      for (AVPacket* p : *q) av_packet_free(&p);
    vq_.clear();
    aq_.clear();
    audio_.clear();
    clockMs_ = clockMs;
    audioPushedMs_ = clockMs;
    lastVideoEndMs_ = clockMs;
    demuxEof_ = false;
    videoEnded_ = vs_ < 0;
    audioEnded_ = as_ < 0;
    vFlushed_ = aFlushed_ = false;
    completeSent_ = false;
  }
  // Scales elapsed time by the rate: 40 ms at rate 2 moves the movie 80 ms. lastTick_ follows even
  // while paused, so paused time is not counted later.
  void advanceClock() {
    const uint64_t now = NowMs();
    // A clock set back (a headless reset) moves the movie by nothing.
    if (running_ && now > lastTick_) clockMs_ += static_cast<double>(now - lastTick_) * rate_;
    lastTick_ = now;
  }
  // The stream's first timestamp in milliseconds: 45000 ticks of 1/90000 s give 500. Subtracting
  // it makes the stream begin at 0.
  double startMs(int stream) const {
    const AVStream* s = fmt_->streams[stream];
    return s->start_time != AV_NOPTS_VALUE ? s->start_time * av_q2d(s->time_base) * 1000.0 : 0.0;
  }
  // Decoders running dry is not enough: the clock must also pass the end of the last frame and of
  // the sound.
  bool ended() {
    if (!(videoEnded_ && audioEnded_)) return false;
    if (clockMs_ < std::max(lastVideoEndMs_, audioPushedMs_)) return false;
    // Samples still queued are waited for only while an output plays them.
    if (!AudioOutputOpen()) audio_.clear();
    return audio_.queuedFrames() == 0;
  }
  void showFrame(AVFrame* f) {
    const int w = rect_.w > 0 ? rect_.w : f->width;
    const int h = rect_.h > 0 ? rect_.h : f->height;
    // Reuses the scaler while sizes and format stay the same. BGR0 bytes read as a little-endian
    // word are 0x00RRGGBB, the window frame's layout.
    sws_ = sws_getCachedContext(sws_, f->width, f->height, static_cast<AVPixelFormat>(f->format), w, h,
                                AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws_) return;
    picture_.assign(static_cast<size_t>(w) * h, 0);
    uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(picture_.data()), nullptr, nullptr, nullptr};
    int dstStride[4] = {w * 4, 0, 0, 0};
    sws_scale(sws_, f->data, f->linesize, 0, f->height, dst, dstStride);
    picW_ = w;
    picH_ = h;
  }
  void pushAudio(AVFrame* f) {
    // An upper bound used to size the buffer; swr_convert returns the real count.
    const int out = swr_get_out_samples(swr_, f->nb_samples);
    if (out <= 0) return;
    std::vector<int16_t> buf(static_cast<size_t>(out) * 2);
    uint8_t* o[1] = {reinterpret_cast<uint8_t*>(buf.data())};
    const int got = swr_convert(swr_, o, out, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
    if (got <= 0) return;
    // Sound is only played at the normal rate; faster or slower movies run silent.
    if (rate_ == 1.0 && AudioOutputOpen()) audio_.push(buf.data(), static_cast<size_t>(got));
    // Counts dropped sound too, so silent playback still reaches its end. At 44100 Hz, 4410 frames
    // add 100 ms.
    audioPushedMs_ += got * 1000.0 / Mixer::kRate;
  }
  // Feeds a decoder from its packet queue (or flushes it at the end); false: nothing to feed.
  bool feed(AVCodecContext* dec, std::deque<AVPacket*>& q, bool& flushed) {
    if (!q.empty()) {
      const int r = avcodec_send_packet(dec, q.front());
      // The decoder's output must be taken first, so the packet stays at the front for another
      // try. After any other error the packet is dropped and decoding goes on with the next.
      if (r == AVERROR(EAGAIN)) return false;
      av_packet_free(&q.front());
      q.pop_front();
      return true;
    }
    if (demuxEof_ && !flushed) {
      // A null packet starts draining: the decoder hands out its remaining frames and then
      // AVERROR_EOF. The flag keeps this to one request per stream.
      avcodec_send_packet(dec, nullptr);
      flushed = true;
      return true;
    }
    return false;
  }
  // Each pass tries the cheapest source first: a finished frame, then a queued packet, then the
  // file. It returns once the picture covers the clock and the sound is far enough ahead, so a
  // late call catches up through several frames.
  void decode() {
    // Bounded: a damaged movie cannot keep this loop going.
    for (int guard = 0; guard < 100000; ++guard) {
      // With 1 ms of slack, a frame ending at 40 ms is replaced once the clock reaches 39.
      const bool needVideo = !videoEnded_ && lastVideoEndMs_ <= clockMs_ + 1.0;
      const bool needAudio = !audioEnded_ && audioPushedMs_ < clockMs_ + kAudioLeadMs;
      if (!needVideo && !needAudio) return;
      bool progress = false;
      if (needVideo) {
        const int r = avcodec_receive_frame(vdec_, frm_);
        if (r == 0) {
          const int64_t ts = frm_->best_effort_timestamp;
          const AVStream* s = fmt_->streams[vs_];
          // A frame without a timestamp starts where the last one ended.
          double pts = ts != AV_NOPTS_VALUE ? ts * av_q2d(s->time_base) * 1000.0 - startMs(vs_) : lastVideoEndMs_;
          if (!std::isfinite(pts) || pts > lastVideoEndMs_ + kMaxFrameMs) pts = lastVideoEndMs_;
          const AVRational fr = s->avg_frame_rate.num > 0 && s->avg_frame_rate.den > 0 ? s->avg_frame_rate : AVRational{25, 1};
          const double frameMs = 1000.0 / av_q2d(fr);
          showFrame(frm_);
          // A frame at 80 ms in a 25 fps stream ends at 120.
          lastVideoEndMs_ = pts + (std::isfinite(frameMs) ? std::min(frameMs, kMaxFrameMs) : 0.0);
          av_frame_unref(frm_);
          continue;
        }
        if (r == AVERROR_EOF) {
          videoEnded_ = true;
          continue;
        }
        progress = feed(vdec_, vq_, vFlushed_);
      }
      if (needAudio) {
        const int r = avcodec_receive_frame(adec_, frm_);
        if (r == 0) {
          pushAudio(frm_);
          av_frame_unref(frm_);
          continue;
        }
        if (r == AVERROR_EOF) {
          audioEnded_ = true;
          continue;
        }
        // feed() stands first so that video progress cannot short-circuit it and leave the sound
        // unfed.
        progress = feed(adec_, aq_, aFlushed_) || progress;
      }
      if (progress) continue;
      if (demuxEof_) {
        // Nothing more will come: whatever still waits has ended.
        if (needVideo && vq_.empty() && vFlushed_) videoEnded_ = true;
        if (needAudio && aq_.empty() && aFlushed_) audioEnded_ = true;
        if (needVideo && !vFlushed_) continue;
        if (needAudio && !aFlushed_) continue;
        return;
      }
      // A read error counts as the end of the file, so what was already read still plays out.
      if (av_read_frame(fmt_, pkt_) < 0) {
        demuxEof_ = true;
        continue;
      }
      if (pkt_->stream_index == vs_ || pkt_->stream_index == as_) {
        // Packets are kept even for the stream that needs none now, as the file interleaves both.
        // The clone holds its own reference, released in feed(), resetPlayState() or close().
        AVPacket* copy = av_packet_clone(pkt_);
        if (copy) (pkt_->stream_index == vs_ ? vq_ : aq_).push_back(copy);
      }
      av_packet_unref(pkt_);
    }
  }

  WindowHandle owner_;
  AVFormatContext* fmt_ = nullptr;
  AVCodecContext* vdec_ = nullptr;
  AVCodecContext* adec_ = nullptr;
  SwsContext* sws_ = nullptr;
  SwrContext* swr_ = nullptr;
  AVPacket* pkt_ = nullptr;
  AVFrame* frm_ = nullptr;
  int vs_ = -1, as_ = -1;
  std::deque<AVPacket*> vq_, aq_;
  AudioQueue audio_;
  std::vector<uint32_t> picture_;
  int32_t picW_ = 0, picH_ = 0;
  Box rect_;
  bool visible_ = false;
  bool hideCursor_ = false;
  bool running_ = false;
  double rate_ = 1.0;
  double clockMs_ = 0;
  uint64_t lastTick_ = 0;
  // Movie time up to which sound has been decoded, whether queued or dropped.
  double audioPushedMs_ = 0;
  // Movie time at which the newest decoded frame stops being current.
  double lastVideoEndMs_ = 0;
  bool demuxEof_ = false, videoEnded_ = true, audioEnded_ = true, vFlushed_ = false, aFlushed_ = false;
  bool completeSent_ = false;
  int64_t duration100ns_ = 0;
};

// One hook serves all slots. The flag is set only under the headless backend, so a slot made
// earlier under another one does not prevent it.
void EnsureHeadlessHook() {
  static bool added = false;
  if (added || CurrentBackend() != BackendKind::Headless) return;
  added = true;
  // After the mixer has taken its samples for a stretch, movies decode up to its end.
  headless::AddAdvanceHook(headless::Stage::Movie, [](const headless::AdvanceInfo&) {
    // Walks a copy, so a change to the list during an update cannot upset the loop.
    for (FfmpegSlot* s : std::vector<FfmpegSlot*>(Slots())) s->update();
  });
}

}  // namespace

std::unique_ptr<MovieSlot> CreateSlot(WindowHandle owner) { return std::make_unique<FfmpegSlot>(owner); }

// Slots draw in order of creation, so a later movie covers an earlier one where they overlap.
void Compose(WindowHandle window, uint32_t* pixels, int32_t width, int32_t height, int32_t pitchWords) {
  for (FfmpegSlot* s : Slots()) s->compose(window, pixels, width, height, pitchWords);
}

bool Visible(WindowHandle window) {
  for (FfmpegSlot* s : Slots())
    if (s->shows(window)) return true;
  return false;
}

}  // namespace platform::ffmpeg
