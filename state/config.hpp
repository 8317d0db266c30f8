#pragma once
// Settings shipped with the game: the link buttons' addresses and the advertising account.
#include <string>

namespace kes {

struct GameConfig {
  std::string socialUrl = "https://social.example.com/morrowgale";
  std::string storeGameUrl = "https://store.example.com/the-kestrune";
  std::string videoUrl = "https://video.example.com/morrowgale";
  std::string webUrl = "https://www.example.com/";
  std::string storeMakerUrl = "https://store.example.com/morrowgale";
  std::string adUnitId = "example-ad-unit";
  std::string adAppId = "example-app-id";
};

// Reads "key = value" lines through the INI layer, outside any section; unknown keys and bad
// lines are ignored, missing keys keep the defaults above. A missing file gives the defaults.
GameConfig loadConfig(const std::string& path);

}  // namespace kes
