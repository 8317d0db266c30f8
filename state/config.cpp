/*
 * Pairs each key text with the field it fills, so one loop reads them all.
 */
#include "state/config.hpp"

#include <array>
#include <utility>

#include "platform/ini.hpp"
#include "platform/utf8_path.hpp"

namespace kes {

GameConfig loadConfig(const std::string& path) {
  GameConfig c;
  const std::array<std::pair<const char*, std::string*>, 7> keys{{
      {"social_url", &c.socialUrl},
      {"store_game_url", &c.storeGameUrl},
      {"video_url", &c.videoUrl},
      {"web_url", &c.webUrl},
      {"store_maker_url", &c.storeMakerUrl},
      {"ad_unit_id", &c.adUnitId},
      {"ad_app_id", &c.adAppId},
  }};
  // The shipped file has its keys before any section: SimpleIni's section "".
  IniFile ini(pathFromUtf8(path));
  // The field's present value goes in as the fallback, so a key that is absent leaves the struct's
  // default in place.
  for (const auto& [key, value] : keys) *value = ini.readString("", key, *value);
  return c;
}

}  // namespace kes
