// Read-aloud: from the press (the displayed prompt) to the first sound sample, for a 20-word
// question prompt, on the native side: the text made speakable, SSML built, espeak-ng
// synthesising to memory until its first block. Also the whole synthesis, reported as its
// real-time factor (synthesis time over the length of the sound). Baseline: the text alone.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "speech/diction.hpp"
#include "voice/espeak_voice.hpp"

namespace {

using namespace brindel;

// Twenty words on screen, with numbers, a unit and a blank.
const std::string kPrompt =
    "Un cahier coûte 3,60 € et un stylo 1,25 €. Léa paie avec 10 €. Combien lui rend-on ? 10 − 4,85 = ?";

void Text_Speakable(benchmark::State& state) {
    for (auto _ : state) {
        auto script = speech::speech_script({{"q", kPrompt}});
        benchmark::DoNotOptimize(script);
    }
}
BENCHMARK(Text_Speakable);

// Stops at the first block of sound: the time a pupil waits before hearing anything.
void Press_ToFirstSample(benchmark::State& state) {
    (void)voice::synthesise("<speak>Bonjour</speak>", voice::kNormalRate);  // the voice is opened at start-up
    for (auto _ : state) {
        bool sounded = false;
        auto script = speech::speech_script({{"q", kPrompt}});
        auto result = voice::synthesise(script.ssml, voice::kNormalRate, [&sounded] { return !sounded; },
                                        [&sounded] { sounded = true; });
        benchmark::DoNotOptimize(result);
        if (!sounded) state.SkipWithError("no sound");
    }
}
BENCHMARK(Press_ToFirstSample)->Unit(benchmark::kMillisecond);

void Synthesis_Whole(benchmark::State& state) {
    auto script = speech::speech_script({{"q", kPrompt}});
    double sound_seconds = 0;
    double busy_seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        auto result = voice::synthesise(script.ssml, voice::kNormalRate);
        busy_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const auto& s = std::get<voice::Synthesis>(result);
        sound_seconds += static_cast<double>(s.samples.size()) / s.sample_rate;
    }
    state.counters["real_time_factor"] = busy_seconds / sound_seconds;
    state.counters["sound_s"] = sound_seconds / static_cast<double>(state.iterations());
}
BENCHMARK(Synthesis_Whole)->Unit(benchmark::kMillisecond);

}  // namespace
