// A scene on the home screen with nothing else open, and small helpers for the popups.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "economy/daily_bonus.h"
#include "economy/purchaser.h"
#include "economy/shop.h"
#include "economy/starter_pack.h"
#include "engine/world.h"
#include "screens/panel_manager.h"
#include "tests/game/harness.h"

namespace ambrel::test {

// 2026-01-01 12:00:00 UTC
constexpr int64_t kNoon = 1767225600 + 12 * 3600;

class Economy : public ::testing::Test {
protected:
    // The daily bonus is taken for today unless a test says otherwise.
    void Load(const std::function<void(Harness&)>& before = {}) {
        h = std::make_unique<Harness>(3, false);
        h->clock.now = kNoon;
        h->settings.SetString(DailyDate::PrefsLastDailyBonusDate, "1/01/2026");
        if (before) before(*h);
        h->world->LoadScene();
        h->Step(10);  // the home screen's first events are out
    }
    PanelManager& panels() { return *GameManager::InstanceIn(*h->world)->PanelMngr(); }
    eng::GameObject* Popup(const char* name) { return h->world->Find(name); }
    bool Open(const char* name) { return Popup(name) != nullptr; }
    int Coins() { return h->GetInt(CoinManager::CoinKey, CoinManager::DefaultCoin); }
    // Names of the analytics events since the last ClearLog.
    std::vector<std::string> Events() { return h->fakeSdk.EventNames(); }
    const eng::ParamMap& Last(const std::string& name) {
        static const eng::ParamMap none;
        auto* e = h->fakeSdk.LastEvent(name);
        return e && e->params ? *e->params : none;
    }
    std::string Text(const eng::ParamMap& m, const char* key) {
        const eng::ParamValue* v = m.Find(key);
        return v ? v->AsText() : "<none>";
    }
    void Back() {
        auto& in = h->world->input();
        in.BeginFrame();
        in.backDown = true;
        h->world->Frame(Harness::kFrame);
    }

    std::unique_ptr<Harness> h;
};

}  // namespace ambrel::test
