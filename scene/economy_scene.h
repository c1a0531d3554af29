// The economy's part of the scene: the coin shop, daily bonus and starter-pack popups
// (built by BuildPanels through the functions declared in scene/panels.h), and the
// purchaser, the daily-bonus dates and the home screen's offer hooks.
#pragma once

namespace ambrel {

struct PanelContext;

// After BuildPanels: the purchaser and the dates on the canvas, the remove-ads buttons,
// the starter-pack button's countdown and the home screen's hooks into the offers.
void BuildEconomy(PanelContext& ctx);

}  // namespace ambrel
