#pragma once
// Our own mixer. MixerCore runs inside the audio callback: it takes commands from a lock-free
// single-producer queue at the start of each block (so a voice starts on a known frame),
// mixes up to kVoices mono voices, and publishes positions through atomics. MixerAudio is the
// game-thread side: the Audio interface, voice allocation by priority, and the sound buffers,
// which it loads before a voice starts and releases only after the callback has let go.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/limiter.hpp"
#include "platform/media.hpp"
#include "platform/sdl/stream_feed.hpp"
#include "platform/services.hpp"

namespace kes {

struct MixCommand {
  enum class Op : std::uint8_t { Play, StopAll, PauseAll, Resume, Seek };
  Op op = Op::Play;
  bool loop = false;
  int slot = 0;
  std::uint32_t seq = 0;       // the voice's generation (Play, Seek)
  const Pcm* pcm = nullptr;    // Play: owned by the game thread until released
  StreamFeed* feed = nullptr;  // Play, Seek: a streamed pcm's samples from `frame`, likewise
  std::int64_t frame = 0;      // Seek: new position; Play: first frame of the sound to play
  std::uint64_t startAt = 0;   // Play: device frame to start on (0: start of the next block)
};

// Single producer (game thread), single consumer (audio callback); never blocks.
class CommandQueue {
 public:
  static constexpr std::size_t kCapacity = 1024;
  bool push(const MixCommand& c);
  bool pop(MixCommand& c);

 private:
  std::array<MixCommand, kCapacity> ring_{};
  std::atomic<std::size_t> head_{0}, tail_{0};
};

class MixerCore {
 public:
  static constexpr int kVoices = 32;
  static constexpr int kSeqBits = 24;
  static constexpr std::uint64_t kFrameMask = (std::uint64_t{1} << 40) - 1;

  // Game thread.
  bool send(const MixCommand& c) { return queue_.push(c); }
  void setGain(float g) { gain_.store(g); }
  // The player's master level, on top of the game's gain; any thread.
  void setVolume(float v) { volume_.store(v); }

  // Audio thread: applies queued commands, then mixes `frames` frames of `channels`
  // interleaved floats into out (overwriting it). nowMicros stamps the block.
  void mix(float* out, int frames, int channels, std::int64_t nowMicros);

  // What the game thread may read.
  struct SlotReport {
    std::uint32_t seq = 0;    // generation the position belongs to
    std::int64_t frames = 0;  // position at the end of the last block
    bool ended = false;       // the voice of that generation ended or was stopped
  };
  SlotReport report(int slot, std::uint32_t seq) const;
  std::uint64_t blocks() const { return blocks_.load(); }
  std::uint64_t deviceFrames() const { return deviceFrames_.load(); }
  std::int64_t lastBlockMicros() const { return lastBlockMicros_.load(); }
  int lastBlockFrames() const { return lastBlockFrames_.load(); }

 private:
  struct Voice {
    const Pcm* pcm = nullptr;
    StreamFeed* feed = nullptr;  // set for a streamed sound, read ahead from pos
    bool active = false, loop = false, paused = false;
    std::int64_t pos = 0;
    std::uint64_t startAt = 0;
    std::uint32_t seq = 0;
  };
  void apply(const MixCommand& c, std::uint64_t blockStart);
  void publish(int slot);
  void finish(int slot);

  CommandQueue queue_;
  Limiter limiter_;
  std::array<std::int16_t, 512> streamed_{};  // a streamed voice's samples, a run at a time
  std::array<Voice, kVoices> voices_{};
  std::array<std::atomic<std::uint64_t>, kVoices> posWord_{};  // seq << 40 | frames
  std::array<std::atomic<std::uint32_t>, kVoices> endedSeq_{};
  std::atomic<float> gain_{1};
  std::atomic<float> volume_{1};
  std::atomic<std::uint64_t> blocks_{0}, deviceFrames_{0};
  std::atomic<std::int64_t> lastBlockMicros_{0};
  std::atomic<int> lastBlockFrames_{0};
};

// A sound whose buffer the loader has not made yet still counts as playing from the moment
// it was started: its voice begins once the buffer is there, at the position the sound has
// reached by then (paused, seeked and stopped like any other).
//
// A streamed sound is read ahead by a worker of its own (StreamFeeder), so the callback only
// copies samples; where there are no threads, collect() reads ahead once a frame.
class MixerAudio : public Audio {
 public:
  // The sound's buffer, or null while it is still being made (asked again every frame).
  using Loader = std::function<std::shared_ptr<const Pcm>(int)>;
  using Now = std::function<std::int64_t()>;  // monotonic micros
  enum class Feeding { Worker, OnCollect };
  MixerAudio(Loader loader, Now now, Feeding feeding = Feeding::Worker);

  MixerCore& core() { return core_; }
  // Output latency taken off the played position for heardPosition. The sound card's side may
  // change it while the game reads it (a device opened again with a larger block).
  std::atomic<double> latencySeconds{0};
  int rate = kSampleRate;
  // Where the output is mixed well ahead of what is heard (the browser's ring of blocks): the
  // device frames mixed and not yet heard as of a moment (monotonic micros). Set, it takes the
  // place of the one block in flight; the game thread's only.
  std::function<double(std::int64_t)> framesAhead;

  void play(int index, int priority, bool loop) override;
  void stopAll() override;
  void pauseAll() override;
  void resume(int index) override;
  bool isPlaying(int index) const override;
  void setPosition(int index, double seconds) override;
  double position(int index) const override;
  void setMasterGain(double gain) override;
  double masterGain() const override { return gain_; }
  double heardPosition(int index) const override;
  void prepare(int index) override;

  // Releases the buffers the callback can no longer be reading, and starts the sounds whose
  // buffers have been made since (call once a frame).
  void collect();
  std::size_t heldBuffers() const { return retired_.size(); }
  std::uint64_t droppedCommands() const { return dropped_; }
  // Reads every streamed sound ahead now (Feeding::OnCollect; the worker does it otherwise).
  void feedStreams() { feeder_.fillAll(); }
  // Frames of streamed sounds heard as silence because they were not read in time.
  std::int64_t starvedFrames() const { return feeder_.starved(); }

 private:
  struct Slot {
    bool active = false, loop = false, paused = false;
    int index = -1, priority = 0;
    std::uint32_t seq = 0;
    std::uint64_t order = 0;  // when it started, for stealing the oldest
    double requested = 0;     // position asked for and not yet applied
    std::shared_ptr<const Pcm> pcm;
    std::shared_ptr<StreamFeed> feed;  // pcm's, when it is streamed
    // Waiting for its buffer: the position at waitFrom is `requested`, and runs on from there
    // unless paused.
    bool waiting = false;
    std::int64_t waitFrom = 0;
  };
  double waitedPosition(const Slot& s) const;
  void startWaiting();
  bool live(int s) const;
  int slotOf(int index) const;  // first live slot playing the sound, or -1
  void send(const MixCommand& c);
  void retire(Slot& s);
  // Hands the slot its sound and, for a stream, the feed the callback will read from `frame`.
  void take(Slot& s, std::shared_ptr<const Pcm> pcm, std::int64_t frame);
  // A new feed of the slot's stream from `frame`, the old one retired.
  void refeed(Slot& s, std::int64_t frame);
  MixCommand playCommand(int slot) const;

  Loader loader_;
  Now now_;
  StreamFeeder feeder_;
  MixerCore core_;
  std::array<Slot, MixerCore::kVoices> slots_{};
  struct Retired {
    std::shared_ptr<const Pcm> pcm;
    std::shared_ptr<StreamFeed> feed;
    std::uint64_t block;
  };
  std::vector<Retired> retired_;
  std::uint64_t order_ = 0;
  std::uint64_t dropped_ = 0;
  double gain_ = 1;
};

}  // namespace kes
