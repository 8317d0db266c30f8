// The text-entry dialog: what typing, keys and buttons do, and how the answer comes back.
#include <gtest/gtest.h>

#include <thread>

#include "platform/sdl/dialog.hpp"

namespace kes {
namespace {

SDL_Event keyDown(SDL_Keycode k) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = k;
  return e;
}
SDL_Event textInput(const char* s) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // SDL keeps the text in a fixed array inside the event, so longer text is cut to fit and still
  // ends in a zero.
  std::snprintf(e.text.text, sizeof e.text.text, "%s", s);
  return e;
}

// Takes what has come in since the last call, so calling it a second time also shows whether an
// answer is delivered twice.
std::vector<InputEvent> results(SdlTextDialog& d) {
  std::vector<InputEvent> out;
  d.takeResults(out);
  return out;
}

TEST(TextDialog, TypingReplacesTheSelectedDefaultAndEnterConfirms) {
  SdlTextDialog d;
  Letterbox box;
  int id = d.open("FPS Game", "60");
  EXPECT_TRUE(d.active());
  EXPECT_TRUE(d.selected());
  // The first character replaces the selected "60" and the rest append: "1", "12", "120", then
  // "12" after the backspace and "125.5" at the end.
  EXPECT_TRUE(d.handle(textInput("1"), box));
  EXPECT_TRUE(d.handle(textInput("2"), box));
  EXPECT_TRUE(d.handle(textInput("0"), box));
  EXPECT_TRUE(d.handle(keyDown(SDLK_BACKSPACE), box));
  EXPECT_TRUE(d.handle(textInput("5.5"), box));
  EXPECT_TRUE(results(d).empty());  // nothing until it closes
  d.handle(keyDown(SDLK_RETURN), box);
  EXPECT_FALSE(d.active());
  std::vector<InputEvent> r = results(d);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].type, InputEvent::Type::DialogResult);
  EXPECT_EQ(r[0].dialogId, id);
  EXPECT_TRUE(r[0].ok);
  EXPECT_EQ(r[0].text, "125.5");
  EXPECT_TRUE(results(d).empty());               // delivered once
  EXPECT_FALSE(d.handle(keyDown(SDLK_a), box));  // closed: events go to the game
}

TEST(TextDialog, BackspaceOnTheSelectionClearsItAndEraseTakesWholeCharacters) {
  SdlTextDialog d;
  d.open("m", "60");
  // With the default still selected, one erase removes all of it, not just the "0".
  d.erase();
  EXPECT_EQ(d.text(), "");
  // The last character takes two bytes in UTF-8. Erasing a single byte would leave half a
  // character behind, so the text must come back as "a".
  d.type("a\xC3\xA9");  // "aé"
  d.erase();
  EXPECT_EQ(d.text(), "a");
}

TEST(TextDialog, CancelWaysAndButtons) {
  // Each act has to close the dialog by itself and leave exactly one result; ok tells whether that
  // result confirms or cancels.
  struct Case {
    const char* name;
    std::function<void(SdlTextDialog&)> act;
    bool ok;
  };
  Letterbox box;
  const Case cases[] = {
      {"escape", [&](SdlTextDialog& d) { d.handle(keyDown(SDLK_ESCAPE), box); }, false},
      {"back key", [&](SdlTextDialog& d) { d.handle(keyDown(SDLK_AC_BACK), box); }, false},
      {"cancel button", [](SdlTextDialog& d) { d.release(490, 925); }, false},
      {"ok button", [](SdlTextDialog& d) { d.release(230, 925); }, true},
      {"finger on ok",
       [&](SdlTextDialog& d) {
         SDL_Event e{};
         e.type = SDL_FINGERUP;
         // SDL gives finger positions as fractions of the window, so the button's point is divided
         // by the 720 by 1600 screen: 230 / 720 is about 0.32.
         e.tfinger.x = 230.0f / 720;
         e.tfinger.y = 925.0f / 1600;
         d.handle(e, box);
       },
       true},
  };
  for (const Case& c : cases) {
    SdlTextDialog d;
    d.open("m", "60");
    d.release(360, 300);  // outside the buttons: nothing
    EXPECT_TRUE(d.active()) << c.name;
    c.act(d);
    std::vector<InputEvent> r = results(d);
    ASSERT_EQ(r.size(), 1u) << c.name;
    EXPECT_EQ(r[0].ok, c.ok) << c.name;
    // Confirming untouched text returns the default, while cancelling returns an empty text rather
    // than the default.
    EXPECT_EQ(r[0].text, c.ok ? "60" : "") << c.name;
  }
}

TEST(TextDialog, ANewRequestCancelsTheOpenOne) {
  SdlTextDialog d;
  int first = d.open("m", "60");
  // Opening again does not drop the first request: it is answered as cancelled, ahead of the
  // second one's result, so each id gets its answer.
  int second = d.open("m", "75");
  EXPECT_NE(first, second);
  d.confirm();
  std::vector<InputEvent> r = results(d);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].dialogId, first);
  EXPECT_FALSE(r[0].ok);
  EXPECT_EQ(r[1].dialogId, second);
  EXPECT_EQ(r[1].text, "75");
}

TEST(TextDialog, QueuedRequestsOpenOnTheWindowsThreadWithTheIdsGivenAtOnce) {
  SdlTextDialog d;
  // In queued mode open() only hands out an id and stores the request; the dialog appears when
  // openQueued() is called.
  d.setQueued(true);
  int first = 0, second = 0;
  std::thread game([&] {
    first = d.open("m", "60");
    second = d.open("m", "75");
  });
  // Joining first makes both ids written by the other thread safe to read here.
  game.join();
  EXPECT_NE(first, second);
  EXPECT_FALSE(d.active());  // nothing opens on the game's thread
  d.openQueued();
  ASSERT_TRUE(d.active());
  EXPECT_EQ(d.text(), "75");  // the newer request is the one on screen
  d.confirm();
  // The older request never reached the screen, yet it is still answered as cancelled, and before
  // the newer one.
  std::vector<InputEvent> r = results(d);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].dialogId, first);
  EXPECT_FALSE(r[0].ok);
  EXPECT_EQ(r[1].dialogId, second);
  EXPECT_TRUE(r[1].ok);
  EXPECT_EQ(r[1].text, "75");
  d.openQueued();  // each request opens once
  EXPECT_FALSE(d.active());
}

TEST(TextDialog, DrawsOnlyWhileOpen) {
  SdlTextDialog d;
  DrawList list;
  // The same list is used for both draws, so it must still be empty after this one for the texts
  // below to come from the open dialog.
  d.draw(list);
  EXPECT_TRUE(list.commands().empty());
  d.open("FPS Game", "60");
  d.draw(list);
  std::vector<std::string> texts = list.screenTexts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "FPS Game"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "60"), texts.end());
}

}  // namespace
}  // namespace kes
