/*
 * Plays 16-bit mono clips through WebAudio. Clips become buffers kept by name, and each sound
 * started is a voice in a table on Module, known to C++ by its number. Start has to come first,
 * since it makes that table and the helpers that start and halt a voice; until then, or where the
 * browser has no audio, clips are dropped and Play returns 0. A voice leaves the table when it
 * ends or is stopped, and later calls with its number do nothing.
 */
#include "platform/web/web_sound.h"

#include <emscripten.h>

// clang-format off
EM_JS(int, ambrel_js_audio_init, (), {
    const Ctx = window.AudioContext || window.webkitAudioContext;
    if (!Ctx) return 0;
    const a = Module.ambrelAudio = { ctx: new Ctx(), clips: {}, voices: {}, next: 1, hidden: false };
    Module.ambrelAudioUnlock = () => {
        if (a.ctx.state !== "running" && !a.hidden) a.ctx.resume();
    };
    return 1;
});
// clang-format on

// clang-format off
EM_JS(void, ambrel_js_audio_clip, (const char* name, const int16_t* samples, int count, int rate), {
    const a = Module.ambrelAudio;
    const buf = a.ctx.createBuffer(1, Math.max(1, count), rate);
    const ch = buf.getChannelData(0);
    const src = HEAP16.subarray(samples >> 1, (samples >> 1) + count);
    for (let i = 0; i < count; ++i) ch[i] = src[i] / 32768;
    a.clips[UTF8ToString(name)] = buf;
});
// clang-format on

// clang-format off
EM_JS(int, ambrel_js_audio_play, (const char* name, float volume, int loop), {
    const a = Module.ambrelAudio;
    const buf = a.clips[UTF8ToString(name)];
    if (!buf || (!loop && a.ctx.state !== "running")) return 0;
    const v = { buf: buf, loop: !!loop, gain: a.ctx.createGain(), src: null, at: 0, offset: 0, playing: true };
    v.gain.gain.value = volume;
    v.gain.connect(a.ctx.destination);
    const id = v.id = a.next++;
    a.voices[id] = v;
    Module.ambrelAudioStart(v, 0);
    return id;
});
// clang-format on

// A short buzz where the phone has one; browsers allow it only after the player touched
// the page, and only while it is shown.
// clang-format off
EM_JS(void, ambrel_js_haptic, (int kind), {
    if (!navigator.vibrate || document.visibilityState !== "visible") return;
    try { navigator.vibrate(kind === 1 ? [40, 30, 70] : 15); } catch (e) {}
});
// clang-format on

// clang-format off
EM_JS(void, ambrel_js_audio_define, (), {
    const a = Module.ambrelAudio;
    Module.ambrelAudioStart = (v, offset) => {
        const s = a.ctx.createBufferSource();
        s.buffer = v.buf;
        s.loop = v.loop;
        s.connect(v.gain);
        s.onended = () => {
            if (v.src !== s) return;
            v.playing = false;
            v.src = null;
            v.gain.disconnect();
            delete a.voices[v.id];
        };
        v.src = s;
        v.at = a.ctx.currentTime - offset;
        v.playing = true;
        s.start(0, offset);
    };
    Module.ambrelAudioHalt = (v) => {
        if (!v.src) return;
        const s = v.src;
        v.src = null;
        try { s.stop(); } catch (e) {}
        s.disconnect();
    };
});
// clang-format on

// clang-format off
EM_JS(void, ambrel_js_audio_voice, (int id, int what, float value), {
    const a = Module.ambrelAudio;
    const v = a.voices[id];
    if (!v) return;
    if (what === 0) {  // stop
        // Halting clears v.src first, so the ended event that follows finds another source and
        // returns early. The gain and the table entry must therefore be released here.
        Module.ambrelAudioHalt(v);
        v.gain.disconnect();
        delete a.voices[id];
    } else if (what === 1) {  // pause
        // A voice that is already paused has no source; returning keeps its saved offset.
        if (!v.src) return;
        const d = v.buf.duration;
        // v.at is the context time at which the clip's start would have played. The remainder
        // folds loops: a 2 s clip started at 10 s and paused at 15 s gives 5 % 2, so it resumes 1
        // s in.
        v.offset = (a.ctx.currentTime - v.at) % d;
        Module.ambrelAudioHalt(v);
        v.paused = true;
    } else if (what === 2) {  // resume
        if (!v.paused) return;
        v.paused = false;
        // A source node can be started only once, so this makes a new one. It joins the same gain,
        // which keeps a volume set during the pause.
        Module.ambrelAudioStart(v, v.offset);
    } else if (what === 3) {
        v.gain.gain.value = value;
    }
});
// clang-format on

// clang-format off
EM_JS(int, ambrel_js_audio_playing, (int id), {
    const v = Module.ambrelAudio.voices[id];
    return v && (v.playing || v.paused) ? 1 : 0;
});
// clang-format on

// clang-format off
EM_JS(void, ambrel_js_audio_hidden, (int hidden), {
    const a = Module.ambrelAudio;
    a.hidden = !!hidden;
    if (hidden) a.ctx.suspend(); else a.ctx.resume();
});
// clang-format on

namespace plat::web {

void WebSound::Start() {
    if (started_) return;
    started_ = true;
    available_ = ambrel_js_audio_init() != 0;
    if (available_) ambrel_js_audio_define();
    // Suspend may have been called before the context existed. Passing the flag on now also stops
    // a gesture from resuming sound on a hidden page.
    if (available_ && hidden_) ambrel_js_audio_hidden(1);
}

void WebSound::LoadClip(const std::string& name, const std::vector<int16_t>& samples, int sampleRate) {
    // The samples are copied as floats within the call (-16384 becomes -0.5), so the vector need
    // not outlive it.
    if (available_) ambrel_js_audio_clip(name.c_str(), samples.data(), static_cast<int>(samples.size()), sampleRate);
}

int WebSound::Play(const std::string& clip, float volume, bool loop) {
    // A merge and a bomb are felt as well as heard; a silenced game (the sound switch
    // plays at volume 0) buzzes neither.
    if (volume > 0 && !loop) {
        // This comes before the check for audio, so the buzz does not depend on a working context.
        if (clip == "merge")
            ambrel_js_haptic(0);
        else if (clip == "bomb")
            ambrel_js_haptic(1);
    }
    // Voice numbers start at 1, so 0 means nothing was started, and passing it to Stop or
    // SetVolume finds no voice.
    return available_ ? ambrel_js_audio_play(clip.c_str(), volume, loop ? 1 : 0) : 0;
}

void WebSound::Stop(int voice) {
    if (available_) ambrel_js_audio_voice(voice, 0, 0);
}
void WebSound::Pause(int voice) {
    if (available_) ambrel_js_audio_voice(voice, 1, 0);
}
void WebSound::Resume(int voice) {
    if (available_) ambrel_js_audio_voice(voice, 2, 0);
}
void WebSound::SetVolume(int voice, float volume) {
    if (available_) ambrel_js_audio_voice(voice, 3, volume);
}
bool WebSound::IsPlaying(int voice) const { return available_ && ambrel_js_audio_playing(voice) != 0; }

void WebSound::Suspend(bool hidden) {
    hidden_ = hidden;
    // Suspending the context also stops its clock, so voices go on from where they were and the
    // offsets worked out by Pause stay right.
    if (available_) ambrel_js_audio_hidden(hidden ? 1 : 0);
}

}  // namespace plat::web
