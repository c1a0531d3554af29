// A still frame is skipped only when nothing that reaches the screen changed.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/redraw.h"
#include "engine/render.h"

namespace {

// Each call builds a new list with equal content, so a skipped frame shows that the gate compares
// what is drawn, not which object it is given. The cases below rely on the order here: the
// triangle is cmds[0], the text cmds[1] and the icon cmds[2].
eng::DrawList Frame() {
    eng::DrawList list;
    list.width = 540;
    list.height = 960;
    list.clear = eng::Color(0.1f, 0.1f, 0.2f);
    eng::FillConvex(list, {{10, 10}, {50, 10}, {30, 40}}, eng::Color(1, 0, 0));
    eng::DrawCmd text;
    text.kind = eng::DrawCmd::Kind::Text;
    text.text = "128";
    text.fontPx = 24;
    text.rect = {100, 100, 80, 40};
    list.cmds.push_back(text);
    eng::DrawCmd icon;
    icon.kind = eng::DrawCmd::Kind::Icon;
    icon.text = "coin";
    icon.rect = {10, 900, 40, 40};
    list.cmds.push_back(icon);
    return list;
}

TEST(Redraw, EveryVisibleChangeCounts) {
    struct Case {
        const char* what;
        std::function<void(eng::DrawList&)> change;
    };
    // Each entry must really alter the list from Frame(), or its final check fails. The alignment
    // and bold cases rest on DrawCmd's defaults, since Frame() sets neither: they work only while
    // the defaults are not Left and not false.
    const Case cases[] = {
        {"a vertex moves", [](eng::DrawList& l) { l.vertices[1].x += 0.001f; }},
        {"a vertex fades", [](eng::DrawList& l) { l.vertices[0].color.a = 0.99f; }},
        {"triangles are wired differently", [](eng::DrawList& l) { std::swap(l.indices[0], l.indices[1]); }},
        {"one more shape",
         [](eng::DrawList& l) {
             eng::FillConvex(l, {{0, 0}, {5, 0}, {0, 5}}, eng::Color(0, 1, 0));
         }},
        {"a text changes", [](eng::DrawList& l) { l.cmds[1].text = "256"; }},
        {"a text grows", [](eng::DrawList& l) { l.cmds[1].fontPx = 24.5f; }},
        {"a text is tinted", [](eng::DrawList& l) { l.cmds[1].color.g = 0.5f; }},
        {"a text is aligned", [](eng::DrawList& l) { l.cmds[1].halign = eng::HAlign::Left; }},
        {"a text turns regular", [](eng::DrawList& l) { l.cmds[1].bold = false; }},
        {"an icon moves", [](eng::DrawList& l) { l.cmds[2].rect.y -= 1; }},
        {"an icon is swapped", [](eng::DrawList& l) { l.cmds[2].text = "gem"; }},
        {"the order of two commands", [](eng::DrawList& l) { std::swap(l.cmds[1], l.cmds[2]); }},
        {"an overlay is removed", [](eng::DrawList& l) { l.cmds.pop_back(); }},
        {"the background colour", [](eng::DrawList& l) { l.clear.b = 0.3f; }},
        {"the viewport size", [](eng::DrawList& l) { l.height = 961; }},
    };
    // A new gate for each case keeps one change from hiding or causing the result of the next.
    for (const auto& c : cases) {
        eng::RedrawGate gate;
        eng::DrawList shown = Frame();
        EXPECT_TRUE(gate.NeedsPresent(shown)) << "the first frame is always presented";
        gate.Presented(shown);
        eng::DrawList same = Frame();
        // This frame is not reported as presented, so the changed list below is still compared
        // with the first one.
        EXPECT_FALSE(gate.NeedsPresent(same)) << c.what << ": an identical frame is skipped";
        eng::DrawList changed = Frame();
        c.change(changed);
        EXPECT_TRUE(gate.NeedsPresent(changed)) << c.what;
    }
}

TEST(Redraw, LostPixelsArePresentedAgain) {
    eng::RedrawGate gate;
    eng::DrawList list = Frame();
    gate.Presented(list);
    eng::DrawList again = Frame();
    EXPECT_FALSE(gate.NeedsPresent(again));
    // The content stays equal to what was presented, so only this call can turn the answer to
    // true.
    gate.Invalidate();  // exposed or resized
    EXPECT_TRUE(gate.NeedsPresent(again));
    // Presenting once must also end the invalidation, or a still screen would be redrawn on each
    // frame from then on.
    gate.Presented(again);
    eng::DrawList third = Frame();
    EXPECT_FALSE(gate.NeedsPresent(third));
}

}  // namespace
