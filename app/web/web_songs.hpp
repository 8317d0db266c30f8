#pragma once
// The player's songs in the browser. The songs' charts, song.ini and records live in the data
// folder (kept in the browser's storage like the settings); their audio is kept apart, as
// blobs in an IndexedDB store of the page's, and decoded by the page's own decoder when a song
// is added or played, so a long song is never held whole as a file in memory.
//
// Adding (songs.js drives it): the picked files are handed in, the add runs once to learn
// which audio files it needs, the page decodes those and hands their sound in, the add runs
// again, and the page stores the audio the add kept aside. Only when the store says it is
// written does the game learn of the new songs; a refused store removes them again.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/user_library.hpp"
#include "songs/handed_decoder.hpp"

namespace kes::web {

// Shows a line about the songs to the player, over the page for a few seconds.
void showSongsLine(const std::string& line);

class WebSongs {
 public:
  // `say` shows a line to the player (what was added, or why not).
  WebSongs(const std::string& dataDir, std::function<void(const std::string&)> say);

  UserLibrary& library() { return library_; }

  // The mixer's source for a user song's track: its sound once the page has decoded it, else
  // null (the page is asked once).
  std::shared_ptr<const Pcm> track(int index);

  // --- the page's calls while adding ---
  void beginAdd();
  // Room for one picked file's bytes (its name a path inside the pick); null when refused.
  char* addFile(const std::string& name, std::size_t bytes);
  // Whether a picked file of this name stays in the page (an audio file: only its id is
  // taken, from its bytes read a slice at a time) instead of being copied in.
  static bool keptWhereItLies(const std::string& name);
  // Such a file's bytes through its id's hash: each slice put at hashRoom() (one buffer, the
  // same each time) and taken by hashSlice; then addHeldFile hands the file in under the
  // page's `handle` (false when the pick would be too large).
  char* hashRoom();
  void hashSlice(std::size_t bytes);
  bool addHeldFile(const std::string& name, std::size_t bytes, int handle);
  // Runs the add; the number of audio files the page must decode first (0: the add is done,
  // and the audio to keep waits in the page).
  int runAdd();
  const HandedDecoder::Wanted* wanted(int i) const;
  // Room for a wanted file's sound, mono 16-bit at the mixer's rate; null (and the file
  // refused with the reason) when it is too long or has too many channels.
  std::int16_t* handSound(int i, std::size_t frames, int channels);
  void handError(int i, const std::string& why);
  // For a wanted file to chart (Wanted::toChart), the songs' decoder's answer in place of its
  // sound: its length, its channels and its charts as `count` numbers (per difficulty the note
  // count, then each note's seconds and lane).
  void handCharts(int i, std::size_t frames, int channels, const double* numbers,
                  std::size_t count);
  // The sound handed in was shorter than its room: only `frames` of it are the file's.
  void trimSound(int i, std::size_t frames);
  // The page's store answered: true when the kept audio is written.
  void finishAdd(bool stored);

  // --- the page's list of the player's songs, with their remove buttons ---
  // A line each, by title: "ID<tab>TITLE".
  std::string listing() const;
  // Whether the library holds a folder of that id (a song, or what is left of one).
  bool holds(const std::string& id) const;
  // Removes a song with its charts and records (the page then deletes its audio); the line
  // said to the player.
  std::string removeSong(const std::string& id);

  // --- the page's calls while a song is played ---
  std::int16_t* songPart(int index, int part, int parts, std::size_t frames);
  void trimPart(int index, int part, std::size_t frames);
  void songReady(int index);
  void songFailed(int index, const std::string& why);

 private:
  struct Loading {
    std::vector<Pcm> parts;
  };
  std::function<void(const std::string&)> say_;
  std::shared_ptr<HandedDecoder> decoder_;
  UserLibrary library_;
  std::vector<SongInput> picked_;  // one input: the pick's files, as one folder
  std::size_t pickedBytes_ = 0;
  std::vector<char> slice_;  // hashRoom()
  SongIdHash heldHash_;
  int runs_ = 0;
  std::vector<HandedDecoder::Wanted> wanted_;
  // Filled by the page, one per wanted file (none for a file it could not decode).
  std::vector<std::optional<Pcm>> handed_;
  std::vector<int> handedChannels_;
  std::vector<AddResult> results_;
  std::map<int, Loading> loading_;
  // The songs decoded for play, the latest last; a few are kept for the song screen's
  // back-and-forth.
  std::vector<std::pair<int, std::shared_ptr<const Pcm>>> decoded_;
};

}  // namespace kes::web

// The one the page's calls reach (set by the program once the data folder is loaded).
extern "C" kes::web::WebSongs* kesWebSongs;
