// One frame of the game on any host (engine/host.h): the host's events, the screen's
// size, the play keys, the bot, the world's frame through the redraw gate, the recorders
// and the replay's check, the music's start, frame statistics and the wait until the next
// frame. The desktop window, the browser page and a headless run each call Run per frame.
#pragma once

#include <functional>

#include "app/autoplay.h"
#include "app/frame_stats.h"
#include "app/keyboard_play.h"
#include "app/move_record.h"
#include "app/popup_foresight.h"
#include "app/powerup_record.h"
#include "app/replay.h"
#include "engine/host.h"
#include "engine/platform.h"
#include "engine/redraw.h"

namespace eng {
class World;
}

namespace ambrel::app {

class FrameStep {
public:
    // How far the sounds have come, asked after every frame until Done.
    enum class SoundLoad {
        Busy,  // loading: the next frame comes at once
        Idle,  // waiting for something else (the page's first touch unlocks its audio)
        Done,  // every clip is in: the music starts
    };

    // > 0: every frame advances the game this long, whatever the host's clock says (a
    // headless run's frames, so that a record replays the same).
    FrameStep(eng::World& world, eng::Host& host, double fixedStep = 0);

    // Each is optional, and must outlive the step.
    void SetAutoplay(Autoplay* autoplay) { autoplay_ = autoplay; }
    void SetReplayCheck(ReplayCheck* check) { check_ = check; }
    void SetRecord(RecordFile* record) { record_ = record; }
    // The record version the recorders write (a replay holds them to its record's own).
    void SetRecordVersion(int version) {
        moves_.SetVersion(version);
        powerUps_.SetVersion(version);
    }
    void SetSoundLoader(std::function<SoundLoad()> load) { loadSounds_ = std::move(load); }
    // False: frames keep the frame rate even when still (a run of a set number of frames).
    void SetSleeps(bool sleeps) { sleeps_ = sleeps; }
    // Called when the app goes to the background, after the game has heard it.
    void SetOnPause(std::function<void()> onPause) { onPause_ = std::move(onPause); }

    // One frame; false once the host says the app should end.
    bool Run();
    // Builds the frame's list and presents it unless the screen already shows it.
    void Draw(eng::Renderer& renderer);

    long frames() const { return frames_; }
    bool presented() const { return presented_; }          // the last frame reached the screen
    bool presentedOnce() const { return presentedOnce_; }  // some frame has
    double lastWorkMs() const { return lastWorkMs_; }      // the last frame's work, waits left out
    const FrameStats& stats() const { return stats_; }
    // A record could not be written, or the replay went another way (reported on stderr).
    bool failed() const { return failed_; }
    bool recording() const { return record_ != nullptr; }

    // Frames in a row that present nothing before a still screen sleeps, and the pace of
    // the frames until then.
    static constexpr int kStillFramesBeforeSleep = 30;
    static constexpr double kFrameSeconds = 1.0 / 60.0;

private:
    void Observe();
    void StartMusic();

    eng::World& world_;
    eng::Host& host_;
    double fixedStep_;
    Autoplay* autoplay_ = nullptr;
    ReplayCheck* check_ = nullptr;
    RecordFile* record_ = nullptr;
    std::function<SoundLoad()> loadSounds_;
    std::function<void()> onPause_;
    KeyboardPlay keyboard_;
    MoveRecorder moves_;
    PowerUpRecorder powerUps_;
    eng::DrawList list_;
    eng::RedrawGate redraw_;
    PopupForesight foresight_;
    FrameStats stats_;
    double last_ = 0;
    long frames_ = 0;
    int stillFrames_ = 0;
    double lastWorkMs_ = 0;
    bool presented_ = false;
    bool presentedOnce_ = false;
    bool failed_ = false;
    bool sleeps_ = true;
};

}  // namespace ambrel::app
