#pragma once
// The game's side of the song library: the player's songs as the third album, their tracks as
// sounds of their own, their records and recorded charts kept in the library. The front ends
// add songs through add() from any thread; the game takes the new list on its own thread.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/media.hpp"
#include "songs/library.hpp"
#include "state/user_songs.hpp"

namespace kes {

class UserLibrary : public UserSongs {
 public:
  static constexpr int kCoverSide = 240;  // the song covers' size
  // `decoder` may be null where no audio is decoded (the headless host: its sounds only need
  // their lengths, which the library keeps).
  UserLibrary(const std::filesystem::path& dataDir, std::shared_ptr<const AudioDecoder> decoder);

  std::vector<UserSongRow> rows() override;
  bool changed() override { return changed_.exchange(false); }
  std::vector<UserNote> notes(const std::string& id, int difficulty) override;
  bool saveRecord(const std::string& id, int difficulty, double score) override;
  bool saveChart(const std::string& id, int difficulty, const std::string& text) override;

  // Adds songs (any thread) and tells the game. One line per song found: what was added, or
  // why not.
  std::vector<std::string> add(const std::vector<SongInput>& inputs);
  // Adds songs whose audio `keepAudio` keeps elsewhere (the browser's store), without telling
  // the game: the front end calls announce() once their audio is safely kept, or removes them.
  std::vector<AddResult> addKeptElsewhere(const std::vector<SongInput>& inputs,
                                          decltype(AddOptions::keepAudio) keepAudio);
  void announce() { changed_.store(true); }

  // Any thread: the id of the song whose track is `index` (empty for none).
  std::string trackId(int index) const;

  // Any thread: the decoded audio of a user song's sound index (empty for none), and its
  // length in seconds (-1 for an index that is no user song's).
  std::shared_ptr<const Pcm> trackAudio(int index) const;
  double trackSeconds(int index) const;

  const SongLibrary& library() const { return library_; }

  // Any thread: the picture of a cover sprite that rows() handed out, fitted to its size; none
  // for any other sprite.
  std::optional<Image> coverImage(const SpriteInfo& sprite) const;

 private:
  static AddOptions addOptions();
  int trackOf(const std::string& id, double seconds);
  const SpriteInfo* coverOf(const SongInfo& song);

  SongLibrary library_;
  mutable std::mutex mutex_;
  std::map<std::string, int> tracks_;  // id -> sound index, kept for the run
  struct Track {
    std::string id;
    double seconds = 0;
  };
  std::vector<Track> byIndex_;  // from kUserTrackBase on
  struct Cover {
    std::string name;  // the sprite's name lives here
    SpriteInfo sprite;
    std::filesystem::path file;
  };
  // By id; a sprite stays where it is for the run, as the renderer keys its pictures by it.
  std::map<std::string, std::unique_ptr<Cover>> covers_;
  std::atomic<bool> changed_{false};
};

// "Added: TITLE (EASY, HARD)" or "Not added: REASON" for the overlay line of a front end.
std::string addedLine(const AddResult& r);

// The middle square of a picture, scaled to side x side.
Image fitSquare(const Image& src, int side);

// What one drop of files on the window gives the library: a lone path as it is (an audio
// file, a song folder, an archive); several plain files as the files of one song; several
// folders or archives each as itself.
std::vector<SongInput> dropInputs(const std::vector<std::filesystem::path>& paths);
// One short line for the lines of a drop: the line itself for one, a count for more.
std::string dropSummary(const std::vector<std::string>& lines);

// Adds the drops on a worker of its own, one after another, so that reading and decoding never
// hold up a frame, and tells each drop's summary line.
class SongAdder {
 public:
  using Tell = std::function<void(std::string)>;
  SongAdder(UserLibrary& library, Tell tell);
  ~SongAdder();  // finishes the drop under way, leaves the rest
  SongAdder(const SongAdder&) = delete;
  SongAdder& operator=(const SongAdder&) = delete;

  // UTF-8 paths, as the window hands them over.
  void add(std::vector<std::string> paths);
  // Waits until every drop handed over so far is added.
  void wait();

 private:
  void run();
  UserLibrary& library_;
  Tell tell_;
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<std::vector<std::string>> queue_;
  bool busy_ = false, stop_ = false;
  std::thread worker_;
};

// The pictures a front end's renderer paints: the cover of a song of `library` (which gives
// null while there is no library yet) where rows() handed one out, the game's `art` for every
// other sprite.
using LibraryOf = std::function<const UserLibrary*()>;
SpriteSource withSongCovers(LibraryOf library, SpriteSource art);
SpriteFrameSource withSongCoverFrames(LibraryOf library, SpriteFrameSource art);

}  // namespace kes
