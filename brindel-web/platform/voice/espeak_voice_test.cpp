/*
 * Tests the speech synthesiser and the file-writing voice service. `synthesise` turns a speech
 * script's SSML into in-memory samples, with a sample rate, the script's marks and word starts. It
 * can take a callback that is asked whether to go on. `wav_file` puts a 44-byte header in front of
 * the samples. `make_espeak_voice` writes each utterance to a WAV file, then reports its marks and
 * its end through a `ManualLoop` as virtual time advances. The tests build their scripts with
 * `speech::speech_script` and check the synthesiser's marks against that script's marks.
 */
#include "voice/espeak_voice.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "files.hpp"
#include "manual_loop.hpp"
#include "speech/diction.hpp"

namespace brindel::voice {
namespace {

// Root mean square of the samples, used as a loudness measure. The squares are summed in double so
// a long buffer cannot overflow an integer total. An empty buffer gives 0 rather than dividing by
// zero. Example: {3, -4} gives sqrt((9 + 16) / 2), about 3.54.
double rms(const std::vector<std::int16_t>& samples) {
    double sum = 0;
    for (auto v : samples) sum += static_cast<double>(v) * v;
    return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

// Accented letters, a whole number and a decimal comma in one sentence, so the voice must read
// numbers and French spelling.
const char* kSentence = "Le chat de Léa mange 3 souris et boit 1,5 L de lait.";

TEST(EspeakVoice, SpeaksAFrenchSentenceToMemory) {
    const auto script = speech::speech_script({{"q", kSentence}});
    auto result = synthesise(script.ssml, kNormalRate);
    // The check comes before `std::get`, so a failed synthesis prints its error message instead of
    // throwing from `get`.
    ASSERT_TRUE(std::holds_alternative<Synthesis>(result)) << std::get<SynthesisError>(result).message;
    const Synthesis& s = std::get<Synthesis>(result);
    ASSERT_GT(s.sample_rate, 8000);
    // About thirteen spoken words at a child's pace: a few seconds, well heard.
    const double seconds = static_cast<double>(s.samples.size()) / s.sample_rate;
    EXPECT_GT(seconds, 2.0);
    EXPECT_LT(seconds, 12.0);
    // An RMS above 300 rules out a buffer of near-silence that still has the right length.
    EXPECT_GT(rms(s.samples), 300.0);
    // Every mark, in order, at increasing times within the sound; and the word events too.
    ASSERT_EQ(s.marks.size(), script.marks.size());
    for (std::size_t k = 0; k < s.marks.size(); ++k) {
        // Each mark's index equals its position, so marks arrive in script order with none dropped
        // or repeated.
        EXPECT_EQ(s.marks[k].index, k);
        if (k > 0) {
            EXPECT_GT(s.marks[k].sample, s.marks[k - 1].sample);
        }
        // Every mark must fall inside the buffer, never at or past its end.
        EXPECT_LT(s.marks[k].sample, s.samples.size());
    }
    // At least as many word starts as marks, in non-decreasing sample order.
    ASSERT_GE(s.word_starts.size(), script.marks.size());
    EXPECT_TRUE(std::is_sorted(s.word_starts.begin(), s.word_starts.end()));
}

TEST(EspeakVoice, SlowerTakesLonger) {
    const auto script = speech::speech_script({{"q", kSentence}});
    auto normal = std::get<Synthesis>(synthesise(script.ssml, kNormalRate));
    auto slower = std::get<Synthesis>(synthesise(script.ssml, kSlowerRate));
    // Multiplying before dividing keeps integer precision. With 22050 normal samples the threshold
    // is 24255, so the slower rate must add more than a tenth.
    EXPECT_GT(slower.samples.size(), normal.samples.size() * 11 / 10);
}

TEST(EspeakVoice, StopsWhenAskedBetweenBlocks) {
    const auto script = speech::speech_script({{"q", std::string(kSentence) + " " + kSentence + " " + kSentence}});
    int asked = 0;
    // The callback returns true on its first call (asked becomes 1) and false on its second, so
    // synthesis stops at the second check. The result is still a `Synthesis`, not an error, and
    // holds under half of the three-sentence sound.
    auto result = synthesise(script.ssml, kNormalRate, [&asked] { return ++asked < 2; });
    ASSERT_TRUE(std::holds_alternative<Synthesis>(result));
    auto whole = std::get<Synthesis>(synthesise(script.ssml, kNormalRate));
    EXPECT_LT(std::get<Synthesis>(result).samples.size(), whole.samples.size() / 2);
}

TEST(EspeakVoice, WavFileHeaderDescribesTheSamples) {
    Synthesis s;
    s.sample_rate = 22050;
    s.samples = {0, 1, -1, 32767, -32768};
    const std::string wav = wav_file(s);
    // A 44-byte header plus five 16-bit samples, 10 bytes of data.
    ASSERT_EQ(wav.size(), 44u + 10u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(wav.substr(36, 4), "data");
    // Reads a little-endian 32-bit field: bytes are folded from at+3 down to at, so the last byte
    // ends up most significant.
    auto u32 = [&wav](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(wav[at + static_cast<std::size_t>(i)]);
        return v;
    };
    // The RIFF size counts everything after its own 8 bytes: 36 header bytes plus 10 data bytes.
    EXPECT_EQ(u32(4), 36u + 10u);
    EXPECT_EQ(u32(24), 22050u);
    EXPECT_EQ(u32(40), 10u);
    // The fourth sample sits at 44 + 3 × 2 = 50; 32767 is 0x7FFF, low byte first.
    EXPECT_EQ(static_cast<unsigned char>(wav[44 + 6]), 0xFF);  // 32767, little-endian
    EXPECT_EQ(static_cast<unsigned char>(wav[44 + 7]), 0x7F);
}

// The service writing to a file: the marks come through the loop at the times they would be
// heard, then the end; a newer utterance silences the older one.
TEST(EspeakVoice, FileVoiceReportsMarksThenEndThroughTheLoop) {
    // The process id keeps concurrent test runs from sharing a directory.
    const auto dir = std::filesystem::temp_directory_path() / ("brindel-voice-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto wav = dir / "parole.wav";
    ManualLoop manual;
    {
        // The voice lives in an inner block so it is destroyed before the directory is removed.
        Voice voice = make_espeak_voice(manual.loop(), wav);
        std::vector<std::size_t> first_marks;
        std::vector<std::size_t> marks;
        std::vector<SpeechEnd> ends;
        // This utterance is superseded by the next `speak` before the loop runs, so it must report
        // nothing.
        voice.speak(Utterance{speech::speech_script({{"q", "Un long texte qui ne sera pas fini."}}).ssml, false},
                    SpeechReport{[&](std::size_t k) { first_marks.push_back(k); },
                                 [&](SpeechEnd e) { ends.push_back(e); }});
        // The expectations below rely on this script giving five marks, indices 0 to 4.
        const auto script = speech::speech_script({{"q", "Combien font 3 + 4 ?"}});
        voice.speak(Utterance{script.ssml, false}, SpeechReport{[&](std::size_t k) { marks.push_back(k); },
                                                                [&](SpeechEnd e) { ends.push_back(e); }});
        // The file is written before anything is reported; then virtual time plays it.
        ASSERT_TRUE(manual.run_until([&] { return std::filesystem::exists(wav); }));
        // An always-false predicate just drains pending loop work for up to 200 ms; the advance
        // then moves virtual time well past the sound.
        manual.run_until([] { return false; }, std::chrono::milliseconds(200));
        manual.advance(10'000);
        // With one shared `ends` list holding a single `Finished`, the older utterance reported
        // neither marks nor an end.
        EXPECT_TRUE(first_marks.empty());
        EXPECT_EQ(marks, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
        EXPECT_EQ(ends, (std::vector<SpeechEnd>{SpeechEnd::Finished}));
        const auto bytes = read_text_file(wav);
        ASSERT_TRUE(bytes);
        EXPECT_GT(bytes->size(), 44u + 22050u);  // over half a second of sound

        // Stopped: nothing more is reported.
        marks.clear();
        ends.clear();
        voice.speak(Utterance{script.ssml, false}, SpeechReport{[&](std::size_t k) { marks.push_back(k); },
                                                                [&](SpeechEnd e) { ends.push_back(e); }});
        // Stopping before the loop ever runs means no mark and no end, not even a stopped end,
        // reach the callbacks.
        voice.stop();
        manual.run_until([] { return false; }, std::chrono::milliseconds(300));
        manual.advance(10'000);
        EXPECT_TRUE(marks.empty());
        EXPECT_TRUE(ends.empty());
    }
    // Runs after the block, so the voice no longer holds the file.
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace brindel::voice
