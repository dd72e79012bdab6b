/*
 * Speaks French text through espeak-ng, loaded at run time, either to the sound device or into a
 * WAV file. Each voice has one worker thread, which takes the newest job from the shared State and
 * calls espeak-ng under the process-wide g_espeak mutex. Every utterance is numbered from the
 * atomic latest counter, and work carrying an older number is dropped. Reports of marks and of the
 * end are posted to the UI loop and delivered only while their number is still the active one.
 * espeak-ng is opened once per process for one output, memory or device, and opening it for the
 * other output afterwards fails.
 */
#include "voice/espeak_voice.hpp"

#include <espeak-ng/speak_lib.h>

#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "files.hpp"
#include "loaded_library.hpp"
#include "log.hpp"

namespace brindel::voice {

namespace {

// ---- espeak-ng's process-wide state ---------------------------------------------------------

// espeak-ng is opened with the voice rather than with the program: it brings the sound
// libraries, which the first screen does not need.
struct EspeakLibrary {
    decltype(&espeak_Initialize) Initialize;
    decltype(&espeak_SetSynthCallback) SetSynthCallback;
    decltype(&espeak_SetVoiceByName) SetVoiceByName;
    decltype(&espeak_SetVoiceByProperties) SetVoiceByProperties;
    decltype(&espeak_SetParameter) SetParameter;
    decltype(&espeak_Synth) Synth;
    decltype(&espeak_Cancel) Cancel;
};

// The library, or why it cannot be had. The first call opens it; calls hold g_espeak.
const EspeakLibrary* espeak_library(std::string& error) {
    // These statics keep the outcome: the library is opened at most once per process, and a
    // failure is remembered and repeated to every later caller. The statics have no lock of their
    // own, so g_espeak guards them.
    static EspeakLibrary api{};
    static std::string failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        void* handle = open_library(BRINDEL_ESPEAK_SONAME, "espeak-ng", failure);
        // Every function must bind; a single missing symbol makes the whole library unusable.
        if (handle && !(bind_function(handle, "espeak_Initialize", api.Initialize) &&
                        bind_function(handle, "espeak_SetSynthCallback", api.SetSynthCallback) &&
                        bind_function(handle, "espeak_SetVoiceByName", api.SetVoiceByName) &&
                        bind_function(handle, "espeak_SetVoiceByProperties", api.SetVoiceByProperties) &&
                        bind_function(handle, "espeak_SetParameter", api.SetParameter) &&
                        bind_function(handle, "espeak_Synth", api.Synth) &&
                        bind_function(handle, "espeak_Cancel", api.Cancel))) {
            failure = "espeak-ng could not be loaded: " BRINDEL_ESPEAK_SONAME " lacks a function this program uses";
        }
    }
    if (failure.empty()) return &api;
    error = failure;
    return nullptr;
}

// The output espeak-ng was initialised for; it stays Closed until open_locked gets as far as
// initialising.
enum class Output { Closed, Memory, Device };

std::mutex g_espeak;  // every call into espeak-ng
Output g_output = Output::Closed;
const EspeakLibrary* g_lib = nullptr;  // set once the voice is open
// The sample rate that Initialize returned, used to turn event times in milliseconds into sample
// positions.
int g_sample_rate = 0;

// The synthesis in progress on this thread (memory output calls back on the caller's thread).
struct MemoryJob {
    Synthesis* out = nullptr;
    const std::function<bool()>* keep_going = nullptr;
    const std::function<void()>* first_sound = nullptr;
    bool sounded = false;
};
// Points at the caller's stack MemoryJob only during synthesise's call to Synth. With no job, the
// callback asks espeak-ng to stop.
thread_local MemoryJob* t_job = nullptr;

// Device output calls back on espeak-ng's own thread, as the sound is played.
std::mutex g_listener_mutex;
// make_espeak_voice sets this for device output and Owner's destructor clears it, both under
// g_listener_mutex, because espeak-ng's thread reads it.
std::function<void(std::uint64_t id, const espeak_EVENT&)> g_listener;

// Only a mark whose whole name is a decimal number counts. "12" gives 12, while "12a", an empty
// name or no name give nothing, and such marks are not reported.
std::optional<std::size_t> mark_index(const espeak_EVENT& ev) {
    if (!ev.id.name) return std::nullopt;
    std::string_view name(ev.id.name);
    std::size_t k = 0;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), k);
    if (ec != std::errc() || end != name.data() + name.size()) return std::nullopt;
    return k;
}

// Example: an event at 250 ms with a rate of 22050 gives 250 * 22050 / 1000 = 5512. A negative
// position counts as 0.
std::size_t sample_of(const espeak_EVENT& ev) {
    return static_cast<std::size_t>(ev.audio_position < 0 ? 0 : ev.audio_position) * static_cast<std::size_t>(g_sample_rate) /
           1000;
}

// Appends each block of samples to the job's Synthesis and turns mark and word events into sample
// positions. Returning 1 makes espeak-ng stop; that happens when there is no job or keep_going
// refuses, which is checked once per block.
int on_memory_sound(short* wav, int count, espeak_EVENT* events) {
    MemoryJob* job = t_job;
    if (!job) return 1;
    if (wav && count > 0) {
        // first_sound fires before the first non-empty block is stored, and at most once per job.
        if (!job->sounded) {
            job->sounded = true;
            if (job->first_sound && *job->first_sound) (*job->first_sound)();
        }
        job->out->samples.insert(job->out->samples.end(), wav, wav + count);
    }
    // The event array ends at a LIST_TERMINATED entry. Word events of zero length are skipped.
    for (espeak_EVENT* ev = events; ev && ev->type != espeakEVENT_LIST_TERMINATED; ++ev) {
        if (ev->type == espeakEVENT_MARK) {
            if (auto k = mark_index(*ev)) job->out->marks.push_back({*k, sample_of(*ev)});
        } else if (ev->type == espeakEVENT_WORD && ev->length > 0) {
            job->out->word_starts.push_back(sample_of(*ev));
        }
    }
    if (job->keep_going && *job->keep_going && !(*job->keep_going)()) return 1;
    return 0;
}

// Runs on espeak-ng's playback thread. The samples are ignored because the device plays them, and
// each event carries the utterance id that was passed to Synth as user data.
int on_device_event(short*, int, espeak_EVENT* events) {
    std::lock_guard lock(g_listener_mutex);
    for (espeak_EVENT* ev = events; ev && ev->type != espeakEVENT_LIST_TERMINATED; ++ev) {
        if (g_listener) g_listener(reinterpret_cast<std::uintptr_t>(ev->user_data), *ev);
    }
    return 0;
}

// Tries the voice named fr first, then any voice for fr-fr.
bool choose_french() {
    if (g_lib->SetVoiceByName("fr") == EE_OK) return true;
    espeak_VOICE wanted{};
    wanted.languages = "fr-fr";
    return g_lib->SetVoiceByProperties(&wanted) == EE_OK;
}

// Opens espeak-ng for the given output; an error text when it cannot be (no data, no French
// voice, already opened for the other output). Holds g_espeak.
std::optional<std::string> open_locked(Output wanted) {
    // Opening again for the same output does nothing, so every path can call this before use.
    if (g_output == wanted) return std::nullopt;
    if (g_output != Output::Closed) return "the voice is already open for another output";
    std::string unavailable;
    g_lib = espeak_library(unavailable);
    if (!g_lib) return unavailable;
    const auto mode = wanted == Output::Memory ? AUDIO_OUTPUT_SYNCHRONOUS : AUDIO_OUTPUT_PLAYBACK;
    // Memory output is synchronous with 50 ms blocks and calls back on the caller's thread; for
    // playback, 0 leaves the block length to the library. A rate of zero or less means the start
    // failed.
    const int rate = g_lib->Initialize(mode, wanted == Output::Memory ? 50 : 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0) return "espeak-ng could not start (is espeak-ng-data installed?)";
    g_sample_rate = rate;
    g_output = wanted;
    // The callback depends on the output: memory fills a Synthesis, and the device forwards events
    // to g_listener.
    g_lib->SetSynthCallback(wanted == Output::Memory ? on_memory_sound : on_device_event);
    if (!choose_french()) return "espeak-ng has no French voice";
    return std::nullopt;
}

}  // namespace

std::variant<Synthesis, SynthesisError> synthesise(std::string_view ssml, int words_per_minute,
                                                   const std::function<bool()>& keep_going,
                                                   const std::function<void()>& first_sound) {
    // g_espeak is held for the whole synthesis, so device speech and any other synthesis wait for
    // it.
    std::lock_guard lock(g_espeak);
    if (auto error = open_locked(Output::Memory)) return SynthesisError{*error};
    g_lib->SetParameter(espeakRATE, words_per_minute, 0);
    Synthesis out;
    out.sample_rate = g_sample_rate;
    MemoryJob job{&out, &keep_going, &first_sound};
    // In synchronous mode, Synth calls on_memory_sound on this thread before it returns, which is
    // why t_job is set only around the call.
    t_job = &job;
    const std::string text(ssml);  // espeak-ng wants the terminating zero
    // The length passed to Synth counts the terminating zero.
    const espeak_ERROR result = g_lib->Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                             espeakCHARS_UTF8 | espeakSSML, nullptr, nullptr);
    t_job = nullptr;
    if (result != EE_OK) return SynthesisError{"espeak-ng could not synthesise the text"};
    return out;
}

// Writes the 44-byte little-endian header and then the samples.
std::string wav_file(const Synthesis& s) {
    std::string out;
    auto u32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&out](std::uint16_t v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>(v >> 8);
    };
    const auto data_bytes = static_cast<std::uint32_t>(s.samples.size() * 2);
    const auto rate = static_cast<std::uint32_t>(s.sample_rate);
    out.reserve(44 + data_bytes);
    out += "RIFF";
    // The RIFF size counts everything after this field: the 36 remaining header bytes plus the
    // data. For 1000 samples, data_bytes is 2000 and this field is 2036.
    u32(36 + data_bytes);
    out += "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(rate);
    // For 16-bit mono, the byte rate is rate * 2 and each frame is 2 bytes.
    u32(rate * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(data_bytes);
    // Each sample is written through its unsigned bit pattern, so -1 becomes FF FF.
    for (std::int16_t v : s.samples) u16(static_cast<std::uint16_t>(v));
    return out;
}

namespace {

// ---- the service ----------------------------------------------------------------------------

struct Job {
    // Ids of real utterances start at 1. Stop jobs use 0, and a job with id 0 that is not a stop
    // carries nothing to speak.
    std::uint64_t id = 0;
    Utterance utterance;
    bool stop = false;
};

// Shared by the UI side, the worker and the reports in flight.
struct State {
    Loop loop;
    std::optional<std::filesystem::path> wav;

    std::mutex mutex;
    std::condition_variable wake;
    // Only one job waits at a time; a new submit overwrites one the worker has not yet taken.
    std::optional<Job> pending;
    bool open_now = false;  // open the voice ahead of the first utterance
    bool quit = false;

    std::atomic<std::uint64_t> latest{0};   // the newest utterance; older ones stop
    std::atomic<std::uint64_t> heard{0};    // the newest utterance the device reported on

    // UI thread only.
    std::uint64_t active = 0;
    // The report of the active utterance. It is cleared when the utterance ends, when it is
    // stopped or when a new one replaces it.
    SpeechReport report;
};

void deliver_mark(const std::shared_ptr<State>& s, std::uint64_t id, std::size_t k) {
    // A mark reaches the page only while its utterance is still active.
    if (s->active == id && s->report.mark) s->report.mark(k);
}

void deliver_end(const std::shared_ptr<State>& s, std::uint64_t id, SpeechEnd how) {
    if (s->active != id) return;
    s->active = 0;
    // The report is moved out and active is cleared before end runs. So an end handler that starts
    // a new utterance is not undone, and no second end is delivered.
    SpeechReport report = std::move(s->report);
    s->report = {};
    if (report.end) report.end(how);
}

void post_end(const std::shared_ptr<State>& s, std::uint64_t id, SpeechEnd how) {
    s->loop.post([s, id, how] { deliver_end(s, id, how); });
}

void submit(const std::shared_ptr<State>& s, Job job) {
    {
        std::lock_guard lock(s->mutex);
        // Any job not yet taken is replaced. The worker is woken after the lock is released.
        s->pending = std::move(job);
    }
    s->wake.notify_all();
}

// The file is written at once; the marks and the end come at the times they would be heard,
// so the page follows the words as if they were played.
void speak_to_file(const std::shared_ptr<State>& s, const Job& job) {
    const std::uint64_t id = job.id;
    auto result = synthesise(job.utterance.ssml, job.utterance.slower ? kSlowerRate : kNormalRate,
                             [s, id] { return s->latest.load() == id; });
    // A result overtaken meanwhile is dropped without any report.
    if (s->latest.load() != id) return;
    if (auto* error = std::get_if<SynthesisError>(&result)) {
        spdlog::warn("speech: {}", error->message);
        return post_end(s, id, SpeechEnd::Failed);
    }
    const Synthesis& out = std::get<Synthesis>(result);
    // The whole file replaces the previous one before any timing starts.
    if (!write_file_atomic(*s->wav, wav_file(out))) {
        spdlog::warn("speech: could not write {}", s->wav->string());
        return post_end(s, id, SpeechEnd::Failed);
    }
    std::vector<std::pair<std::int64_t, std::size_t>> times;
    const auto ms = [&out](std::size_t sample) {
        // Converts sample positions to milliseconds from the start, with a rate of 0 taken as 1 so
        // the division is defined. At 22050 samples per second, sample 11025 is 500 ms.
        return static_cast<std::int64_t>(sample * 1000 / static_cast<std::size_t>(std::max(out.sample_rate, 1)));
    };
    for (const auto& m : out.marks) times.emplace_back(ms(m.sample), m.index);
    const std::int64_t total = ms(out.samples.size());
    // The timers are set on the loop thread, and only if the utterance is still active there. Each
    // one checks again when it fires, so a stop or a new utterance silences the old timings.
    s->loop.post([s, id, times = std::move(times), total] {
        if (s->active != id) return;
        for (const auto& [at, k] : times) s->loop.after(at, [s, id, k = k] { deliver_mark(s, id, k); });
        s->loop.after(total, [s, id] { deliver_end(s, id, SpeechEnd::Finished); });
    });
}

// How long the device may stay silent before the pupil is told there is no sound.
constexpr std::int64_t kSilenceLimitMs = 2500;

void speak_to_device(const std::shared_ptr<State>& s, const Job& job) {
    const std::uint64_t id = job.id;
    std::lock_guard lock(g_espeak);
    if (auto error = open_locked(Output::Device)) {
        spdlog::warn("speech: {}", *error);
        return post_end(s, id, SpeechEnd::Failed);
    }
    // Any sound still playing from an earlier utterance is cut before this one starts.
    g_lib->Cancel();
    g_lib->SetParameter(espeakRATE, job.utterance.slower ? kSlowerRate : kNormalRate, 0);
    const std::string& text = job.utterance.ssml;
    // The id travels as user data, so the device events come back tagged for g_listener.
    const espeak_ERROR result = g_lib->Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                             espeakCHARS_UTF8 | espeakSSML, nullptr,
                                             reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)));
    // A failed Synth is reported as NoSound, not Failed.
    if (result != EE_OK) return post_end(s, id, SpeechEnd::NoSound);
    // espeak-ng reports nothing at all when it cannot open the device.
    s->loop.post([s, id] {
        // This timer is set from the loop thread. If the utterance is still active after the limit
        // and no device event has carried its id, playback is stopped through the worker and the
        // end is NoSound.
        s->loop.after(kSilenceLimitMs, [s, id] {
            if (s->active != id || s->heard.load() == id) return;
            submit(s, Job{0, {}, true});
            deliver_end(s, id, SpeechEnd::NoSound);
        });
    });
}

void work(const std::shared_ptr<State>& s) {
    for (;;) {
        Job job;
        bool open_now = false;
        {
            std::unique_lock lock(s->mutex);
            // The worker wakes for quit, for a job or for an early open, and quit takes precedence
            // over pending work.
            s->wake.wait(lock, [&s] { return s->quit || s->pending || s->open_now; });
            if (s->quit) break;
            // An open request is taken once.
            open_now = std::exchange(s->open_now, false);
            if (s->pending) {
                job = std::move(*s->pending);
                s->pending.reset();
            }
        }
        if (open_now) {
            // Opened ahead, so that the first press does not wait for the voice's data.
            std::lock_guard lock(g_espeak);
            if (auto error = open_locked(s->wav ? Output::Memory : Output::Device)) spdlog::warn("speech: {}", *error);
        }
        // A default Job, with id 0 and no stop, means only an open was asked for.
        if (!job.stop && job.id == 0) continue;
        if (job.stop) {
            // A file voice needs nothing more here: latest and active already stop its synthesis
            // and its timers.
            if (!s->wav) {
                std::lock_guard lock(g_espeak);
                if (g_output == Output::Device) g_lib->Cancel();
            }
            continue;
        }
        // A job overtaken between submit and now is skipped.
        if (job.id != s->latest.load()) continue;
        if (s->wav) {
            speak_to_file(s, job);
        } else {
            speak_to_device(s, job);
        }
    }
    // On quit, any device sound still playing is cut.
    std::lock_guard lock(g_espeak);
    if (g_output == Output::Device) g_lib->Cancel();
}

// Owns the worker: the last copy of the voice stops it.
struct Owner {
    std::shared_ptr<State> state;
    std::thread worker;

    // Runs when the last Voice copy holding the Owner goes. It sets quit and raises latest, so a
    // synthesis in progress stops at its next block, then joins the worker before clearing
    // g_listener.
    ~Owner() {
        {
            std::lock_guard lock(state->mutex);
            state->quit = true;
        }
        state->latest.fetch_add(1);
        state->wake.notify_all();
        if (worker.joinable()) worker.join();
        std::lock_guard lock(g_listener_mutex);
        g_listener = nullptr;
    }
};

}  // namespace

Voice make_espeak_voice(Loop loop, std::optional<std::filesystem::path> wav,
                        const std::function<void(std::function<void()>)>& open_when) {
    auto state = std::make_shared<State>();
    state->loop = std::move(loop);
    state->wav = std::move(wav);
    if (!state->wav) {
        // The listener holds State weakly, so it never keeps State alive; events arriving after
        // State is gone, or carrying id 0, are ignored.
        std::weak_ptr<State> weak = state;
        std::lock_guard lock(g_listener_mutex);
        g_listener = [weak](std::uint64_t id, const espeak_EVENT& ev) {
            auto s = weak.lock();
            if (!s || id == 0) return;
            // Any event for this id shows that the device is producing sound, which disarms the
            // silence timer.
            s->heard.store(id);
            if (ev.type == espeakEVENT_MARK) {
                if (auto k = mark_index(ev)) s->loop.post([s, id, k = *k] { deliver_mark(s, id, k); });
            } else if (ev.type == espeakEVENT_MSG_TERMINATED) {
                post_end(s, id, SpeechEnd::Finished);
            }
        };
    }
    auto owner = std::make_shared<Owner>();
    owner->state = state;
    owner->worker = std::thread([state] { work(state); });
    // The open callback also holds State weakly, because open_when may call it after the voice is
    // gone.
    auto open = [weak = std::weak_ptr<State>(state)] {
        if (auto s = weak.lock()) {
            std::lock_guard lock(s->mutex);
            s->open_now = true;
            s->wake.notify_one();
        }
    };
    if (open_when) {
        open_when(std::move(open));
    } else {
        open();
    }

    Voice voice;
    voice.speak = [owner](Utterance utterance, SpeechReport report) {
        const std::shared_ptr<State>& s = owner->state;
        // Ids start at 1 and grow. Raising latest first makes the worker and any running synthesis
        // drop older work.
        const std::uint64_t id = s->latest.fetch_add(1) + 1;
        s->active = id;
        // The earlier report is replaced without its end being called.
        s->report = std::move(report);
        submit(s, Job{id, std::move(utterance), false});
    };
    voice.stop = [owner] {
        const std::shared_ptr<State>& s = owner->state;
        // Raising latest without a new active id cancels the current utterance, and its report is
        // dropped without an end.
        s->latest.fetch_add(1);
        s->active = 0;
        s->report = {};
        submit(s, Job{0, {}, true});
    };
    return voice;
}

}  // namespace brindel::voice
