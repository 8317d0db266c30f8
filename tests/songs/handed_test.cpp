// Songs whose audio is decoded by the front end between two runs of an add (the browser's
// page) and kept by it outside the song's folder (the browser's own store).
#include <gtest/gtest.h>

#include <map>

#include "songs/handed_decoder.hpp"
#include "songs/library.hpp"
#include "tests/songs/song_fixtures.hpp"
#include "tests/support/data_dir.hpp"
#include "tests/support/zip_bytes.hpp"

namespace kes {
namespace {

Pcm silence(double seconds) {
  Pcm p;
  p.samples.assign(static_cast<std::size_t>(seconds * kSampleRate), 0);
  return p;
}

// Every file under a folder, to see what an add wrote.
std::vector<std::string> files(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(dir, ec), end; !ec && it != end;
       it.increment(ec))
    if (it->is_regular_file()) out.push_back(it->path().lexically_relative(dir).generic_string());
  std::sort(out.begin(), out.end());
  return out;
}

struct Kept {
  std::map<std::string, std::string> bytes;  // "id/file" -> bytes
  std::string refuse;                        // set: every file is refused with this
  AddOptions options() {
    AddOptions o;
    o.keepAudio = [this](const std::string& id, const std::string& file, const SongFile& given,
                         std::string* why) {
      if (!refuse.empty()) {
        *why = refuse;
        return false;
      }
      bytes[id + "/" + file] =
          given.held ? "held " + std::to_string(given.held->handle) : given.bytes;
      return true;
    };
    return o;
  }
};

TEST(HandedAudio, TheFirstAddAsksForEveryFileTheSecondUsesWhatWasHandedIn) {
  const auto data = test::freshDataDir();
  auto decoder = std::make_shared<HandedDecoder>();
  SongLibrary lib(data, decoder);
  Kept kept;
  const std::vector<SongInput> in = {
      SongInput::fromFiles({{"Low.wav", "low bytes"}, {"High.mp3", "high bytes"}})};

  const auto first = lib.add(in, kept.options());
  ASSERT_EQ(first.size(), 2u);
  for (const AddResult& r : first) {
    EXPECT_FALSE(r.song);
    EXPECT_NE(r.error.find(HandedDecoder::kWaiting), std::string::npos) << r.error;
  }
  EXPECT_TRUE(lib.list().empty());
  EXPECT_TRUE(kept.bytes.empty());
  auto wanted = decoder->takeWanted();
  ASSERT_EQ(wanted.size(), 2u);
  EXPECT_TRUE(decoder->takeWanted().empty());  // taken once

  // The page decodes one and cannot read the other.
  for (const auto& w : wanted) {
    DecodedAudio d;
    if (w.bytes() == "low bytes")
      d.pcm = silence(2.5);
    else
      d.error = "the browser cannot decode it";
    decoder->hand(w.key, std::move(d));
  }
  const auto second = lib.add(in, kept.options());
  ASSERT_EQ(second.size(), 2u);
  const AddResult& low = second[0].song ? second[0] : second[1];
  const AddResult& high = second[0].song ? second[1] : second[0];
  ASSERT_TRUE(low.song) << low.error;
  EXPECT_NEAR(low.song->seconds, 2.5, 1e-9);
  EXPECT_FALSE(high.song);
  EXPECT_NE(high.error.find("High.mp3: the browser cannot decode it"), std::string::npos)
      << high.error;
  EXPECT_TRUE(decoder->takeWanted().empty());

  // The audio went to the keeper, not into the folder; song.ini still names it.
  const std::string id = low.song->id;
  EXPECT_EQ(kept.bytes, (std::map<std::string, std::string>{{id + "/Low.wav", "low bytes"}}));
  EXPECT_EQ(files(lib.folder()), std::vector<std::string>{id + "/song.ini"});
  const auto found = lib.find(id);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->audio, std::vector<std::string>{"Low.wav"});
}

// The browser's pick lies in the game's memory once: the page decodes a wanted file where the
// front end holds it (lent), and only a file from inside an archive is copied, as the archive's
// entries are gone once the add returns.
TEST(HandedAudio, APickedFileIsDecodedWhereItLiesAFileFromAnArchiveFromACopy) {
  const std::string audio(4096, 'a');
  struct Case {
    const char* what;
    SongFile picked;
    bool lent;
  };
  const std::vector<Case> cases = {
      {"a loose audio file", {"Loose.wav", audio}, true},
      {"an archive's audio", {"pack.zip", zip_bytes::zip({{"song/Inner.wav", audio}})}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto data = test::freshDataDir();
    auto decoder = std::make_shared<HandedDecoder>();
    SongLibrary lib(data, decoder);
    Kept kept;
    const std::vector<SongInput> in = {SongInput::fromFiles({c.picked})};
    decoder->lend(in[0].files[0].bytes);
    const auto first = lib.add(in, kept.options());
    ASSERT_EQ(first.size(), 1u);
    const auto wanted = decoder->takeWanted();
    ASSERT_EQ(wanted.size(), 1u);
    EXPECT_EQ(wanted[0].lent, c.lent);
    EXPECT_EQ(wanted[0].bytes(), audio);  // still readable after the add returned
    const char* const picked = in[0].files[0].bytes.data();
    EXPECT_EQ(wanted[0].bytes().data() == picked, c.lent);
  }
}

TEST(HandedAudio, EveryStemOfASongIsAskedForInOneAdd) {
  const auto data = test::freshDataDir();
  auto decoder = std::make_shared<HandedDecoder>();
  SongLibrary lib(data, decoder);
  const char* chart =
      "[Song]\n{\n  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = B 120000\n}\n"
      "[ExpertSingle]\n{\n  0 = N 0 0\n  192 = N 2 0\n}\n";
  const std::vector<SongInput> in = {SongInput::fromFiles({{"band/notes.chart", chart},
                                                           {"band/song.ogg", "song"},
                                                           {"band/guitar.ogg", "guitar"},
                                                           {"band/rhythm.ogg", "rhythm"}})};
  Kept kept;
  lib.add(in, kept.options());
  const auto wanted = decoder->takeWanted();
  ASSERT_EQ(wanted.size(), 3u);
  for (const auto& w : wanted) {
    DecodedAudio d;
    d.pcm = silence(w.bytes() == "guitar" ? 3.0 : 1.0);
    decoder->hand(w.key, std::move(d));
  }
  const auto second = lib.add(in, kept.options());
  ASSERT_EQ(second.size(), 1u);
  ASSERT_TRUE(second[0].song) << second[0].error;
  EXPECT_NEAR(second[0].song->seconds, 3.0, 1e-9);  // the longest stem
  EXPECT_EQ(kept.bytes.size(), 3u);
}

TEST(HandedAudio, AKeeperThatRefusesLeavesTheLibraryAsItWas) {
  const auto data = test::freshDataDir();
  auto decoder = std::make_shared<HandedDecoder>();
  SongLibrary lib(data, decoder);
  const std::vector<SongInput> in = {SongInput::fromFiles({{"Tune.wav", "tune"}})};
  Kept kept;
  lib.add(in, kept.options());
  for (const auto& w : decoder->takeWanted()) {
    DecodedAudio d;
    d.pcm = silence(1);
    decoder->hand(w.key, std::move(d));
  }
  kept.refuse = "the browser's storage is full";
  const auto r = lib.add(in, kept.options());
  ASSERT_EQ(r.size(), 1u);
  EXPECT_FALSE(r[0].song);
  EXPECT_NE(r[0].error.find("the browser's storage is full"), std::string::npos) << r[0].error;
  EXPECT_TRUE(lib.list().empty());
  EXPECT_TRUE(files(lib.folder()).empty());
}

// The browser keeps a picked audio file where it lies and hashes it a slice at a time: the
// pieces must give the id the desktop gives the whole file, wherever the slices are cut.
TEST(HandedAudio, AnIdTakenInSlicesIsTheIdOfTheWholeFile) {
  std::string audio;
  for (int i = 0; i < 5000; ++i) audio.push_back(static_cast<char>((i * 7919) >> 3));
  for (const std::size_t slice : {std::size_t{1}, std::size_t{3}, std::size_t{1000},
                                  std::size_t{4999}, std::size_t{5000}, std::size_t{8192}}) {
    SCOPED_TRACE(slice);
    SongIdHash h;
    h.add({});
    for (std::size_t at = 0; at < audio.size(); at += slice)
      h.add(std::string_view(audio).substr(at, slice));
    EXPECT_EQ(h.id(), songId(audio));
  }
  EXPECT_NE(songId(audio), songId(audio.substr(1)));
}

// A held file has no bytes in the add: its song takes the id the front end computed, the page
// is asked for it by its handle, and the keeper is handed the held file to store.
TEST(HandedAudio, AHeldFileIsAskedForByItsHandleAndKeptAsItself) {
  const auto data = test::freshDataDir();
  auto decoder = std::make_shared<HandedDecoder>();
  SongLibrary lib(data, decoder);
  const std::string audio(3000, 'w');
  const auto held = std::make_shared<HeldFile>(HeldFile{audio.size(), songId(audio), 7});
  const char* chart =
      "#TITLE:Held;\n#OFFSET:0;\n#BPMS:0=120;\n#NOTES:\n dance-single:\n x:\n Hard:\n 5:\n"
      " 0:\n1000\n0100\n0010\n0001\n;\n";
  const std::vector<SongInput> in = {
      SongInput::fromFiles({{"held/held.sm", chart}, {"held/Held.wav", {}, held}})};
  Kept kept;
  lib.add(in, kept.options());
  const auto wanted = decoder->takeWanted();
  ASSERT_EQ(wanted.size(), 1u);
  ASSERT_TRUE(wanted[0].held);
  EXPECT_EQ(wanted[0].held->handle, 7);
  EXPECT_TRUE(wanted[0].bytes().empty());
  EXPECT_EQ(wanted[0].key, HandedDecoder::keyOf(audio));  // as the file's own bytes key it
  DecodedAudio d;
  d.pcm = silence(2);
  decoder->hand(wanted[0].key, std::move(d));
  const auto r = lib.add(in, kept.options());
  ASSERT_EQ(r.size(), 1u);
  ASSERT_TRUE(r[0].song) << r[0].error;
  EXPECT_EQ(r[0].song->id, songId(audio));
  EXPECT_EQ(r[0].song->title, "Held");
  EXPECT_EQ(r[0].song->charts[1].notes, 4u);
  EXPECT_EQ(kept.bytes,
            (std::map<std::string, std::string>{{songId(audio) + "/Held.wav", "held 7"}}));

  // Without a keeper its audio would have to be written from bytes the add does not have.
  const auto data2 = test::freshDataDir();
  SongLibrary writes(data2, decoder);
  writes.add(in);
  for (const auto& w : decoder->takeWanted()) {
    DecodedAudio s;
    s.pcm = silence(2);
    decoder->hand(w.key, std::move(s));
  }
  const auto refused = writes.add(in);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_FALSE(refused[0].song);
  EXPECT_NE(refused[0].error.find("its audio is not here"), std::string::npos) << refused[0].error;
  EXPECT_TRUE(writes.list().empty());
}

// A song whose charts are to be made from its lone audio file: the page may chart the sound
// where it decodes it and hand in only its length and the charts, which the add takes as the
// maker's. Stems, a song charted by its own files, or an add without the maker ask for samples.
TEST(HandedAudio, ALoneSongToChartTakesItsLengthAndChartsInPlaceOfItsSamples) {
  // One Hard chart: it plays HARD and INSANE, EASY is left to the maker.
  const char* hardOnly =
      "#TITLE:Half;\n#OFFSET:0;\n#BPMS:0=120;\n#NOTES:\n dance-single:\n x:\n Hard:\n 1:\n"
      " 0:\n1000\n0100\n;\n";
  const std::vector<SongFile> stems = {
      {"b/notes.chart",
       "[Song]\n{\n  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = B 120000\n}\n"
       "[ExpertSingle]\n{\n  0 = N 0 0\n}\n"},
      {"b/song.ogg", "s"},
      {"b/guitar.ogg", "g"}};
  struct Case {
    const char* what;
    std::vector<SongFile> files;
    bool withMaker;
    bool toChart;
    std::array<const char*, kSongDifficulties> sources;  // once charted
  };
  const std::vector<Case> cases = {
      {"a lone audio file", {{"Lone.wav", "lone"}}, true, true, {"made", "", "made"}},
      {"a simfile's song charting HARD and INSANE",
       {{"h/half.sm", hardOnly}, {"h/Half.ogg", "half"}},
       true,
       true,
       {"made", "sm", "sm"}},
      {"an add without the maker", {{"Lone.wav", "lone"}}, false, false, {}},
      {"stems", stems, true, false, {}},
  };
  // HARD made empty: no chart for it.
  const ChartedSound made{3 * kSampleRate + 7,
                          {std::vector<SongNote>{{0.5, 1}, {1.0, 3}}, std::vector<SongNote>{},
                           std::vector<SongNote>{{0.25, 2}, {0.25, 5}, {2.0, 4}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto data = test::freshDataDir();
    auto decoder = std::make_shared<HandedDecoder>();
    SongLibrary lib(data, decoder);
    Kept kept;
    AddOptions options = kept.options();
    if (c.withMaker)
      options.maker = [](const Pcm&, int) -> std::optional<std::vector<SongNote>> {
        ADD_FAILURE() << "the maker ran again in the add";
        return std::vector<SongNote>{{0.1, 1}};
      };
    const std::vector<SongInput> in = {SongInput::fromFiles(c.files)};
    lib.add(in, options);
    const auto wanted = decoder->takeWanted();
    ASSERT_FALSE(wanted.empty());
    for (const auto& w : wanted) EXPECT_EQ(w.toChart, c.toChart) << w.name;
    if (!c.toChart) continue;
    ASSERT_EQ(wanted.size(), 1u);
    DecodedAudio d;
    d.charted = std::make_shared<const ChartedSound>(made);
    decoder->hand(wanted[0].key, std::move(d));
    const auto r = lib.add(in, options);
    ASSERT_EQ(r.size(), 1u);
    ASSERT_TRUE(r[0].song) << r[0].error;
    EXPECT_DOUBLE_EQ(r[0].song->seconds, 3.0 + 7.0 / kSampleRate);
    for (int k = 0; k < kSongDifficulties; ++k) {
      SCOPED_TRACE(kSongDifficultyNames[static_cast<std::size_t>(k)]);
      const auto& chart = r[0].song->charts[static_cast<std::size_t>(k)];
      const auto& meant = made.notes[static_cast<std::size_t>(k)];
      EXPECT_EQ(chart.source, c.sources[static_cast<std::size_t>(k)]);
      if (chart.source != std::string("made")) continue;
      const auto notes = lib.notes(r[0].song->id, k);
      ASSERT_EQ(notes.size(), meant.size());
      for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_NEAR(notes[i].seconds, meant[i].seconds, 1e-6);
        EXPECT_EQ(notes[i].lane, meant[i].lane);
      }
    }
    EXPECT_EQ(r[0].song->charts[2].lanes, c.sources[2] == std::string("made") ? 5 : 4);
  }
}

}  // namespace
}  // namespace kes
