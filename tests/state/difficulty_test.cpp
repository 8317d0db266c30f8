// The difficulty table: every text finds its own row, the menu's button goes round all three,
// and a text that names none finds nothing (or, where one must be played, the default).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "state/difficulty.hpp"
#include "state/globals.hpp"
#include "state/user_songs.hpp"

namespace kes {
namespace {

TEST(DifficultyTable, EachTextFindsItsRowAndTheButtonGoesRoundAllThree) {
  std::set<std::string_view> visited;
  const Difficulty* d = &kDifficulties[0];
  for (std::size_t i = 0; i < kDifficulties.size(); ++i) {
    EXPECT_EQ(findDifficulty(d->name), d);
    EXPECT_EQ(d->index, d - kDifficulties.data());
    EXPECT_EQ(difficultyIndex(std::string(d->name)), d->index);
    visited.insert(d->name);
    d = &nextOf(*d);
  }
  EXPECT_EQ(d, &kDifficulties[0]);  // INSANE goes back to EASY
  EXPECT_EQ(visited, (std::set<std::string_view>{"EASY", "HARD", "INSANE"}));
}

TEST(DifficultyTable, TextsThatNameNoneFindNothingOrTheDefault) {
  for (const char* text : {"", "easy", "INSANE ", "HARDER", "EAS"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(findDifficulty(text), nullptr);
    EXPECT_EQ(&difficultyOrDefault(text), &kDefaultDifficulty);
    EXPECT_FALSE(difficultyIndex(text));
    Globals g;
    EXPECT_EQ(g.recordsFor(text), nullptr);
  }
  EXPECT_EQ(kDefaultDifficulty.name, "INSANE");
}

TEST(DifficultyTable, EachDifficultyKeepsItsOwnRecords) {
  Globals g;
  EXPECT_EQ(g.recordsFor("EASY"), &g.pianorecord1);
  EXPECT_EQ(g.recordsFor("HARD"), &g.pianorecord2);
  EXPECT_EQ(g.recordsFor("INSANE"), &g.pianorecord3);
}

}  // namespace
}  // namespace kes
