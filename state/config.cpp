#include "state/config.hpp"

#include <fstream>
#include <map>
#include <string>

namespace kes {

namespace {
std::string trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}
}  // namespace

GameConfig loadConfig(const std::string& path) {
  GameConfig c;
  std::ifstream in(path);
  if (!in) return c;
  const std::map<std::string, std::string*> keys{{"social_url", &c.socialUrl},
                                                 {"store_game_url", &c.storeGameUrl},
                                                 {"video_url", &c.videoUrl},
                                                 {"web_url", &c.webUrl},
                                                 {"store_maker_url", &c.storeMakerUrl},
                                                 {"ad_unit_id", &c.adUnitId},
                                                 {"ad_app_id", &c.adAppId}};
  std::string line;
  int lines = 0;
  while (std::getline(in, line) && ++lines < 1000) {
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    auto it = keys.find(trim(line.substr(0, eq)));
    if (it != keys.end()) *it->second = trim(line.substr(eq + 1));
  }
  return c;
}

}  // namespace kes
