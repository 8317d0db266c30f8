#pragma once
// Standard MIDI files written byte by byte, and a five-fret guitar part in one, for the MIDI
// tests and the MIDI fuzz target's seeds.
#include <cstdint>
#include <string>
#include <vector>

namespace kes::midi_bytes {

inline void put(std::string& out, std::uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline void varLength(std::string& out, std::uint32_t value) {
  std::string bytes(1, static_cast<char>(value & 0x7F));
  while (value >>= 7) bytes.insert(bytes.begin(), static_cast<char>(0x80 | (value & 0x7F)));
  out += bytes;
}

inline std::string chunk(const std::string& type, const std::string& body,
                         std::uint32_t claimed = UINT32_MAX) {
  std::string out = type;
  put(out, claimed == UINT32_MAX ? static_cast<std::uint32_t>(body.size()) : claimed, 4);
  return out + body;
}

inline std::string meta(std::uint32_t delta, int type, const std::string& data) {
  std::string out;
  varLength(out, delta);
  out += "\xFF";
  out.push_back(static_cast<char>(type));
  varLength(out, static_cast<std::uint32_t>(data.size()));
  return out + data;
}

inline std::string name(const std::string& text) { return meta(0, 0x03, text); }
inline std::string endOfTrack() { return meta(0, 0x2F, ""); }
inline std::string tempo(std::uint32_t delta, std::uint32_t microsPerQuarter) {
  std::string data;
  put(data, microsPerQuarter, 3);
  return meta(delta, 0x51, data);
}

// A note on with a status byte, or (status 0) in running status.
inline std::string on(std::uint32_t delta, int status, int key, int velocity) {
  std::string out;
  varLength(out, delta);
  if (status) out.push_back(static_cast<char>(status));
  out.push_back(static_cast<char>(key));
  out.push_back(static_cast<char>(velocity));
  return out;
}

inline std::string program(std::uint32_t delta) {
  std::string out;
  varLength(out, delta);
  return out + "\xC0\x05";
}

inline std::string midi(const std::vector<std::string>& tracks, int division = 480) {
  std::string header;
  put(header, 1, 2);
  put(header, static_cast<std::uint32_t>(tracks.size()), 2);
  put(header, static_cast<std::uint32_t>(division), 2);
  std::string out = chunk("MThd", header);
  for (const auto& t : tracks) out += t;
  return out;
}

// 120 BPM (0.5 s a quarter at 480 ticks) until tick 960, then 240 BPM.
inline std::string tempoTrack() {
  return chunk("MTrk", tempo(0, 500000) + tempo(960, 250000) + endOfTrack());
}
// A guitar part of every kind of event the reader meets: a chord, a note off, a marker, running
// status, a program change (one data byte), a text event.
inline std::string guitarBody() {
  return name("PART GUITAR") + on(0, 0x90, 96, 100) + on(0, 0, 100, 100)  // Expert chord
         + on(0, 0x80, 96, 0) + on(0, 0x90, 103, 100)                     // a note off; a marker
         + on(480, 0x90, 60, 90)                                          // Easy lane 1
         + on(0, 0, 60, 0)                                                // running-status off
         + program(480)                                                   // one data byte
         + on(0, 0x90, 98, 100) + on(480, 0, 97, 100) + on(0, 0, 88, 64)  // Expert; Hard lane 5
         + meta(0, 0x01, "a text event") + endOfTrack();
}

}  // namespace kes::midi_bytes
