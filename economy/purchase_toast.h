// The thanks for a purchase: "+10,000 coins" over the screen, and coins that fly from it
// to the counter. The balance is already stored and shown; the coins are only the sight
// of it.
#pragma once

#include <string>

#include "engine/object.h"
#include "engine/ui.h"

namespace ambrel {

class CoinManager;

class PurchaseToast : public eng::Component {
public:
    static constexpr double kSeconds = 1.6;  // from the pop to gone
    static constexpr int kCoins = 8;

    eng::Text* text = nullptr;           // set in the scene
    CoinManager* coinManager = nullptr;  // set in the scene: its counters and its coin

    // "+10,000 coins": the amount with its thousands grouped.
    static std::string Caption(int coins);
    void Show(int coins);

private:
    eng::Routine Run();
    void LaunchCoins();
};

}  // namespace ambrel
