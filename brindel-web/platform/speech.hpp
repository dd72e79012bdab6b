#pragma once
// Read-aloud as a host service: the voice speaks an utterance off the UI thread and reports,
// through the loop, each mark it reaches and how it ended.

#include <cstddef>
#include <functional>
#include <string>

namespace brindel {

// SSML whose marks are named "0", "1", … in the order they appear.
struct Utterance {
    std::string ssml;
    bool slower = false;
};

enum class SpeechEnd {
    Finished,  // everything was said
    NoSound,   // no sound device: nothing can be heard on this computer
    Failed,    // the voice could not speak (its data is missing, the file could not be written)
};

struct SpeechReport {
    std::function<void(std::size_t mark)> mark;  // the voice reaches mark k
    std::function<void(SpeechEnd)> end;          // once, last
};

struct Voice {
    // Speaks, replacing whatever was being said. An utterance that is stopped or replaced
    // reports nothing more. Unset: this host has no voice.
    std::function<void(Utterance, SpeechReport)> speak;
    std::function<void()> stop;
};

}  // namespace brindel
