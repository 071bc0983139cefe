// tintaro-soundgen: synthesises the app's sound clips (16-bit mono WAV) into a folder, so that
// every clip the game plays is our own work. The clips in app/assets/sounds were made with it:
//   tintaro-soundgen app/assets/sounds
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979;

using Samples = std::vector<double>;

// A note: a sine with two soft overtones and an attack-decay envelope.
void AddNote(Samples& out, double start, double length, double frequency, double volume,
             double decay = 6, double overtone = 0.3) {
  const int first = static_cast<int>(start * kRate);
  const int count = static_cast<int>(length * kRate);
  if (static_cast<int>(out.size()) < first + count) out.resize(first + count, 0);
  for (int i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double attack = std::min(1.0, t / 0.006);
    const double release = std::min(1.0, (length - t) / 0.02);
    const double envelope = attack * release * std::exp(-decay * t);
    const double phase = 2 * kPi * frequency * t;
    const double wave =
        std::sin(phase) + overtone * std::sin(2 * phase) + overtone * 0.4 * std::sin(3 * phase);
    out[first + i] += volume * envelope * wave;
  }
}

double Note(int semitonesFromA4) {
  return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0);
}

bool WriteWav(const std::string& path, const Samples& samples) {
  double peak = 0;
  for (double s : samples)
    peak = std::max(peak, std::abs(s));
  const double gain = peak > 0 ? 0.85 / peak : 1;
  std::vector<std::int16_t> pcm(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i)
    pcm[i] = static_cast<std::int16_t>(std::lround(samples[i] * gain * 32767));
  std::ofstream file(path, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { file.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { file.write(reinterpret_cast<const char*>(&v), 2); };
  const std::uint32_t bytes = static_cast<std::uint32_t>(pcm.size() * 2);
  file.write("RIFF", 4);
  u32(36 + bytes);
  file.write("WAVEfmt ", 8);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(kRate);
  u32(kRate * 2);
  u16(2);
  u16(16);
  file.write("data", 4);
  u32(bytes);
  file.write(reinterpret_cast<const char*>(pcm.data()), bytes);
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tintaro-soundgen OUT_FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  struct Clip {
    const char* name;
    std::function<void(Samples&)> make;
  };
  const Clip clips[] = {
      // A soft, rising two-note pop for each filled region.
      {"region_colored.wav",
       [](Samples& s) {
         AddNote(s, 0, 0.09, Note(7), 0.8, 30);
         AddNote(s, 0.045, 0.14, Note(14), 0.6, 25);
       }},
      // A bright arpeggio that lands on a held chord.
      {"level_completed.wav",
       [](Samples& s) {
         const int steps[] = {3, 7, 10, 15};
         for (int i = 0; i < 4; ++i)
           AddNote(s, i * 0.11, 0.5, Note(steps[i]), 0.7, 5);
         for (int k : {15, 19, 22})
           AddNote(s, 0.46, 1.1, Note(k), 0.45, 2.5);
       }},
      // A quick shimmer upwards.
      {"hint_used.wav",
       [](Samples& s) {
         for (int i = 0; i < 6; ++i)
           AddNote(s, i * 0.04, 0.25, Note(19 + i * 2), 0.45, 14, 0.1);
       }},
      // A short tick for buttons.
      {"button_click.wav", [](Samples& s) { AddNote(s, 0, 0.05, Note(2), 0.9, 60, 0.6); }},
      // A calm eight-bar loop: a soft bass and a pentatonic melody, 8 s at 120 bpm.
      {"music_loop.wav",
       [](Samples& s) {
         const int bass[] = {-24, -20, -17, -22};
         for (int bar = 0; bar < 4; ++bar) {
           AddNote(s, bar * 2.0, 1.95, Note(bass[bar]), 0.5, 1.2, 0.15);
           AddNote(s, bar * 2.0 + 1.0, 0.95, Note(bass[bar] + 7), 0.3, 1.5, 0.15);
         }
         const int melody[] = {3, 5, 7, 10, 7, 5, 3, 0, 3, 7, 10, 12, 10, 7, 5, 3};
         for (int i = 0; i < 16; ++i)
           AddNote(s, i * 0.5, 0.48, Note(melody[i]), 0.28, 3, 0.2);
         s.resize(8 * kRate, 0);
       }},
  };
  for (const Clip& clip : clips) {
    Samples samples;
    clip.make(samples);
    const std::string path = folder + "/" + clip.name;
    if (!WriteWav(path, samples)) {
      std::fprintf(stderr, "tintaro-soundgen: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s: %.2f s\n", path.c_str(), static_cast<double>(samples.size()) / kRate);
  }
  return 0;
}
