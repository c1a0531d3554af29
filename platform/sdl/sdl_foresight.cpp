// Images made before they are needed: a popup's text and icons at the size it rests at,
// made behind the frames while it is still hidden, so that the frame it opens in finds
// them made (and its growing sizes find them near enough to stand in).
#include "platform/sdl/sdl_renderer.h"

#include <algorithm>

namespace plat::sdl {

bool SdlRenderer::Foresee(const eng::DrawList& list) {
    // Only a window's frames go on while images are made behind them; a picture is drawn
    // whole, at once.
    if (!ForeseesImages()) return false;
    FitList(list);
    bool missing = false;
    for (const eng::DrawCmd& cmd : list.cmds) {
        if (cmd.kind == eng::DrawCmd::Kind::Text) {
            float px = 0;
            int q = 0, exact = 0;
            if (!TextSizes(cmd, &px, &q, &exact)) continue;
            const int face = FaceOf(cmd.bold, cmd.display);
            const SDL_Color color = ColorOf(cmd.color);
            if (color.a == 0) continue;
            for (size_t from = 0; from <= cmd.text.size();) {
                size_t nl = std::min(cmd.text.find('\n', from), cmd.text.size());
                ImageJob job;
                job.line = cmd.text.substr(from, nl - from);
                from = nl + 1;
                if (job.line.empty()) continue;
                job.face = face;
                // At rest a line is drawn at its exact size.
                job.key = TextKey(job.line, exact, face);
                if (texts_.Contains(job.key) || behindKeys_.count(job.key)) continue;
                job.px = exact;
                job.exactFont = exact != q;
                QueueBehind(std::move(job));
                missing = true;
            }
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
