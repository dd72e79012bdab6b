#pragma once
// The French voice of espeak-ng. espeak-ng keeps one state per process, so every call into it
// is made on one worker thread of this module.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host.hpp"

namespace brindel::voice {

// Words per minute: a young pupil's pace, and slower still.
inline constexpr int kNormalRate = 140;
inline constexpr int kSlowerRate = 105;

struct Synthesis {
    int sample_rate = 0;
    std::vector<std::int16_t> samples;  // mono
    struct Mark {
        std::size_t index = 0;   // the mark's name
        std::size_t sample = 0;  // where the voice reaches it
    };
    std::vector<Mark> marks;
    std::vector<std::size_t> word_starts;  // the sample where each spoken word starts
};

struct SynthesisError {
    std::string message;
};

// Synthesises SSML to memory with the French voice (opening espeak-ng for memory output on first
// use). `keep_going` is asked between blocks of sound; `first_sound` is called once, when the
// first samples exist. Call it from one thread only: the worker, a test or a benchmark.
std::variant<Synthesis, SynthesisError> synthesise(std::string_view ssml, int words_per_minute,
                                                   const std::function<bool()>& keep_going = {},
                                                   const std::function<void()>& first_sound = {});

// A RIFF/WAVE file of 16-bit mono samples.
std::string wav_file(const Synthesis& s);

// The voice of the desktop program: to the sound device, or, with a path, into that WAV file
// (each utterance replaces it; marks and the end are then reported at the times they would be
// heard). Starts its worker, which opens espeak-ng ahead of the first press, so that it is quick:
// when `open_when` calls back (the program passes the moment its first screen is shown), or at
// once without it.
Voice make_espeak_voice(Loop loop, std::optional<std::filesystem::path> wav,
                        const std::function<void(std::function<void()>)>& open_when = {});

}  // namespace brindel::voice
