// Images made before they are needed: a popup's text and icons at the size it rests at,
// made behind the frames while it is still hidden, so that the frame it opens in finds
// them made (and its growing sizes find them near enough to stand in).
#include "platform/sdl/sdl_renderer.h"

namespace plat::sdl {

bool SdlRenderer::Foresee(const eng::DrawList& list) {
    // Only a window's frames go on while images are made behind them; a picture is drawn
    // whole, at once.
    if (!ForeseesImages()) return false;
    FitList(list);
    bool missing = false;
    for (const eng::DrawCmd& cmd : list.cmds) {
        if (cmd.kind == eng::DrawCmd::Kind::Text) {
            TextJobs(cmd, [&](ImageJob job, float, int q, int exact) {
                // At rest a line is drawn at its exact size.
                job.key = TextKey(job.line, exact, job.face);
                if (texts_.Contains(job.key) || behindKeys_.count(job.key)) return;
                job.px = exact;
                job.exactFont = exact != q;
                QueueBehind(std::move(job));
                missing = true;
            });
        } else if (cmd.kind == eng::DrawCmd::Kind::Icon) {
            ImageJob job;
            if (!IconJob(cmd, &job)) continue;
            if (icons_.Contains(job.key) || behindKeys_.count(job.key)) continue;
            job.line = cmd.text;
            QueueBehind(std::move(job));
            missing = true;
        }
    }
    return missing;
}

}  // namespace plat::sdl
