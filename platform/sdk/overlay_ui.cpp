/*
 * Turns boxes given in a fixed-size canvas into draw commands in screen pixels, so the layout
 * keeps its proportions at other screen sizes. The constructor works out one scale and two
 * margins, and Px applies them for the drawing methods and for ToScreen. Drawing appends to the
 * caller's list, which must outlive this object's drawing calls; with a null list nothing is
 * drawn, but Button still records its box in controls_. Commands are appended in call order, so a
 * backdrop has to be requested before what lies on it.
 */
#include "platform/sdk/overlay_ui.h"

#include <algorithm>

#include "engine/render.h"

namespace plat::sdk {

OverlayUi::OverlayUi(int screenWidth, int screenHeight, eng::DrawList* list)
    : sw_(screenWidth), sh_(screenHeight), list_(list) {
    // The smaller ratio lets the whole canvas fit; the other axis has room left over, split evenly
    // by the two offsets below.
    scale_ = std::min(sw_ / kWidth, sh_ / kHeight);
    ox_ = (sw_ - kWidth * scale_) * 0.5f;
    oy_ = (sh_ - kHeight * scale_) * 0.5f;
}

eng::RectPx OverlayUi::Px(const Box& b) const {
    return {ox_ + b.x * scale_, oy_ + b.y * scale_, b.w * scale_, b.h * scale_};
}

eng::Vec2 OverlayUi::ToCanvas(eng::Vec2 s) const {
    // The incoming point is y-up while the canvas is y-down, so y is flipped before the margin and
    // scale are undone.
    float topY = static_cast<float>(sh_) - s.y;
    return {(s.x - ox_) / scale_, (topY - oy_) / scale_};
}

eng::Vec2 OverlayUi::ToScreen(const Box& b) const {
    eng::RectPx r = Px(b);
    return {r.x + r.w * 0.5f, static_cast<float>(sh_) - (r.y + r.h * 0.5f)};
}

Box OverlayUi::BottomStrip(float height) const {
    // The screen's lower edge in canvas units, past the canvas itself when there is a margin:
    // height 1000, oy_ 100 and scale_ 2 give 450, which Px maps back to 1000.
    float bottom = (static_cast<float>(sh_) - oy_) / scale_;
    return {-ox_ / scale_, bottom - height, static_cast<float>(sw_) / scale_, height};
}

void OverlayUi::Fill(const Box& b, eng::Color c, float corner) {
    if (!list_) return;
    eng::RectPx r = Px(b);
    eng::ShapePoints(corner > 0 ? eng::Shape::RoundRect : eng::Shape::Rect, r.w, r.h, corner * scale_, scratch_);
    pts_.clear();
    // The shape's points are y-up about the centre; the list is y-down.
    for (auto& p : scratch_) pts_.push_back({r.x + r.w * 0.5f + p.x, r.y + r.h * 0.5f - p.y});
    eng::FillConvex(*list_, pts_, c);
}

void OverlayUi::Hex(const Box& b, eng::Color c) {
    if (!list_) return;
    eng::RectPx r = Px(b);
    eng::ShapePoints(eng::Shape::Hexagon, r.w, r.h, 0, scratch_);
    pts_.clear();
    for (auto& p : scratch_) pts_.push_back({r.x + r.w * 0.5f + p.x, r.y + r.h * 0.5f - p.y});
    eng::FillConvex(*list_, pts_, c);
}

void OverlayUi::Backdrop(eng::Color c) {
    if (!list_) return;
    // Raw pixels instead of Px, so the margins around the canvas are covered too.
    pts_ = {{0, 0},
            {static_cast<float>(sw_), 0},
            {static_cast<float>(sw_), static_cast<float>(sh_)},
            {0, static_cast<float>(sh_)}};
    eng::FillConvex(*list_, pts_, c, 0);
}

void OverlayUi::Label(const Box& b, const std::string& text, float size, eng::Color c, eng::HAlign h, bool bold) {
    if (!list_ || text.empty()) return;
    eng::DrawCmd cmd;
    cmd.kind = eng::DrawCmd::Kind::Text;
    cmd.text = text;
    cmd.fontPx = size * scale_;
    cmd.bold = bold;
    cmd.color = c;
    cmd.rect = Px(b);
    cmd.halign = h;
    cmd.valign = eng::VAlign::Middle;
    // Text that would come out under one pixel high is dropped.
    if (cmd.fontPx >= 1) list_->cmds.push_back(std::move(cmd));
}

void OverlayUi::Icon(const Box& b, const std::string& name, eng::Color c) {
    if (!list_) return;
    eng::DrawCmd cmd;
    cmd.kind = eng::DrawCmd::Kind::Icon;
    cmd.text = name;
    cmd.color = c;
    cmd.rect = Px(b);
    list_->cmds.push_back(std::move(cmd));
}

void OverlayUi::Button(const std::string& id, const Box& b, const std::string& label, eng::Color fill, eng::Color text,
                       const std::string& icon) {
    // Recorded before the list check, so controls can be located without drawing.
    controls_.push_back({id, b});
    if (!list_) return;
    Fill({b.x, b.y + 8, b.w, b.h}, eng::Color(0, 0, 0, 0.35f), b.h * 0.5f);  // a soft drop
    Fill(b, fill, b.h * 0.5f);
    // Long labels shrink to fit (bold glyphs average about 0.6 of the size in width).
    float room = b.w - (icon.empty() ? b.h * 0.5f : b.h * 1.2f);
    // A 300 by 100 button with ten letters and no icon has room 250, so the size is min(42, 250 /
    // 6), about 41.7. The length is in bytes, so multi-byte characters shrink the text sooner; the
    // minimum of 1 avoids dividing by zero on an empty label.
    float size = std::min(b.h * 0.42f, room / (0.6f * std::max<size_t>(label.size(), 1)));
    if (!icon.empty() && label.empty()) {
        float s = b.h * 0.55f;
        Icon({b.x + (b.w - s) * 0.5f, b.y + (b.h - s) * 0.5f, s, s}, icon, text);
        return;
    }
    if (!icon.empty()) {
        float s = b.h * 0.5f;
        Icon({b.x + b.h * 0.35f, b.y + (b.h - s) * 0.5f, s, s}, icon, text);
        Label({b.x + b.h * 0.6f, b.y, b.w - b.h * 0.6f, b.h}, label, size, text);
        return;
    }
    Label(b, label, size, text);
}

}  // namespace plat::sdk
