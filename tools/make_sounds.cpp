// Writes the game's five sound effects as 16-bit mono PCM WAV files.
// Everything is computed, noise included (a fixed-seed generator), so running
// it again gives byte-identical files.
//
//   make_sounds [output directory]     (default: sound)
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const int Rate = 22050;
const double Tau = 6.283185307179586;

using Wave = std::vector<double>;

Wave silence(double seconds) {
    return Wave(size_t(seconds * Rate), 0.0);
}

// Adds src into dst starting at the given time, growing dst as needed.
void mixAt(Wave& dst, const Wave& src, double atSeconds) {
    size_t start = size_t(atSeconds * Rate);
    if (dst.size() < start + src.size())
        dst.resize(start + src.size(), 0.0);
    for (size_t i = 0; i < src.size(); i++)
        dst[start + i] += src[i];
}

// A tone with a few harmonics, a short attack and an exponential decay.
Wave tone(double freq, double seconds, double decay, double brightness) {
    Wave w = silence(seconds);
    for (size_t i = 0; i < w.size(); i++) {
        double t = double(i) / Rate;
        double attack = std::fmin(1.0, t / 0.004);
        double env = attack * std::exp(-t * decay);
        double s = std::sin(Tau * freq * t) + brightness * 0.5 * std::sin(Tau * 2 * freq * t) +
                   brightness * 0.25 * std::sin(Tau * 3 * freq * t);
        w[i] = env * s;
    }
    return w;
}

// Rising arpeggio, one octave up, ending on a held chord.
Wave makeStart() {
    Wave w;
    const double notes[] = {392.00, 523.25, 659.25, 783.99};
    for (int i = 0; i < 4; i++)
        mixAt(w, tone(notes[i], 0.35, 9.0, 0.8), i * 0.11);
    mixAt(w, tone(1046.50, 0.75, 4.0, 0.6), 0.44);
    mixAt(w, tone(783.99, 0.75, 4.5, 0.4), 0.44);
    return w;
}

// Two quick high bell partials, the second a fifth above.
Wave makeBonus() {
    Wave w;
    const double partials[] = {1.0, 2.76, 5.4};
    const double bases[] = {1318.5, 1975.5};
    for (int n = 0; n < 2; n++) {
        for (int p = 0; p < 3; p++) {
            Wave part = tone(bases[n] * partials[p], 0.7, 5.0 + 4.0 * p, 0.0);
            for (double& v : part)
                v *= 1.0 / (1.0 + p);
            mixAt(w, part, n * 0.12);
        }
    }
    return w;
}

// A falling-and-rising "boing": pitch dives, then settles with a wobble.
Wave makeBounce() {
    Wave w = silence(0.35);
    double phase = 0;
    for (size_t i = 0; i < w.size(); i++) {
        double t = double(i) / Rate;
        double freq = 140 + 380 * std::exp(-t * 18) + 25 * std::sin(Tau * 14 * t);
        phase += Tau * freq / Rate;
        double env = std::fmin(1.0, t / 0.003) * std::exp(-t * 9);
        w[i] = env * (std::sin(phase) + 0.3 * std::sin(2 * phase));
    }
    return w;
}

// Seeded white noise through a low-pass filter that closes as it decays, with
// a thump underneath: a shot that ends in a rumble.
Wave makeShot() {
    Wave w = silence(1.1);
    uint32_t seed = 0x5eed1234u;
    double low = 0, thumpPhase = 0;
    for (size_t i = 0; i < w.size(); i++) {
        double t = double(i) / Rate;
        seed = seed * 1664525u + 1013904223u;
        double noise = double(seed >> 8) / double(1u << 24) * 2 - 1;
        double cutoff = 0.05 + 0.6 * std::exp(-t * 6);
        low += cutoff * (noise - low);
        double env = std::fmin(1.0, t / 0.002) * std::exp(-t * 4.5);
        thumpPhase += Tau * (50 + 90 * std::exp(-t * 12)) / Rate;
        w[i] = env * (1.4 * low + 0.6 * std::sin(thumpPhase) * std::exp(-t * 6));
    }
    return w;
}

// A rising square-ish sweep pulsing at 30 Hz: the launch.
Wave makePulse() {
    Wave w = silence(0.5);
    double phase = 0;
    for (size_t i = 0; i < w.size(); i++) {
        double t = double(i) / Rate;
        double freq = 110 * std::pow(2.0, t * 4.0);
        phase += Tau * freq / Rate;
        double square = std::tanh(4 * std::sin(phase));
        double gate = 0.6 + 0.4 * std::sin(Tau * 30 * t);
        double env = std::fmin(1.0, t / 0.01) * std::fmin(1.0, (0.5 - t) / 0.08);
        w[i] = env * gate * square;
    }
    return w;
}

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(v & 0xff);
    out.push_back((v >> 8) & 0xff);
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

void putTag(std::vector<uint8_t>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

// Normalises to a peak of about -1 dBFS and writes a canonical 44-byte-header WAV.
bool writeWav(const std::string& path, const Wave& w) {
    double peak = 1e-9;
    for (double v : w)
        peak = std::fmax(peak, std::fabs(v));
    double gain = 0.89 * 32767 / peak;
    uint32_t dataBytes = uint32_t(w.size() * 2);

    std::vector<uint8_t> out;
    putTag(out, "RIFF");
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, Rate);
    put32(out, Rate * 2);
    put16(out, 2);
    put16(out, 16);
    putTag(out, "data");
    put32(out, dataBytes);
    for (double v : w) {
        long s = std::lround(v * gain);
        put16(out, uint32_t(int16_t(s)) & 0xffff);
    }

    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(out.data(), 1, out.size(), f) == out.size();
    ok = fclose(f) == 0 && ok;
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : "sound";
    struct {
        const char* name;
        Wave wave;
    } effects[] = {
        {"start.wav", makeStart()}, {"bonus.wav", makeBonus()}, {"bounce.wav", makeBounce()},
        {"shot.wav", makeShot()},   {"pulse.wav", makePulse()},
    };
    for (auto& e : effects) {
        std::string path = dir + "/" + e.name;
        if (!writeWav(path, e.wave)) {
            fprintf(stderr, "make_sounds: cannot write %s\n", path.c_str());
            return 1;
        }
        printf("%s: %.2f s\n", path.c_str(), double(e.wave.size()) / Rate);
    }
    return 0;
}
