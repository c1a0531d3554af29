/*
 * Puts the whole game scene together in two layers. The first is a set of templates, built once
 * per process, whose build functions add components to each new copy. The second is BuildScene,
 * which fills one world: skins and camera, the background cells, the canvas with its managers and
 * panels, then the power-ups, and last the board manager with its connectors. The order matters,
 * because later steps take pointers that earlier ones return, and objects that refer to each other
 * are joined once both exist. BuildScene runs again on a reload, and the new world's managers are
 * handed the same templates.
 */
#include "scene/scene.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "board/hex.h"
#include "board/hex_grid_manager.h"
#include "board/launch_state.h"
#include "board/scene_names.h"
#include "engine/motion.h"
#include "engine/animator.h"
#include "engine/render.h"
#include "engine/sound.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "pieces/connection_manager.h"
#include "pieces/group_spawner.h"
#include "pieces/hex_group.h"
#include "pieces/hex_group_control.h"
#include "pieces/shadows_controller.h"
#include "powerups/powerups.h"
#include "resolution/bomb.h"
#include "resolution/coin_manager.h"
#include "resolution/combo_manager.h"
#include "resolution/merge_resolution.h"
#include "resolution/score_manager.h"
#include "scene/art.h"
#include "scene/board_links.h"
#include "scene/economy_scene.h"
#include "scene/house_adverts.h"
#include "scene/powerups_scene.h"
#include "scene/skins_scene.h"
#include "screens/camera_size_control.h"
#include "screens/home_manager.h"
#include "screens/screen_fitting.h"
#include "scene/tutorial_scene.h"
#include "screens/skins.h"
#include "services/analytics_events.h"
#include "services/publishing_service.h"
#include "scene/panels.h"
#include "screens/panel_manager.h"
#include "screens/dont_destroy_onload_object.h"
#include "services/social.h"
#include "session/daily_challenge.h"
#include "session/game_manager.h"
#include "session/game_over_manager.h"

namespace ambrel {

namespace {

using eng::GameObject;
using eng::Template;
using eng::Vec2;
using eng::Vec3;

// kX is the distance between columns and kY half the distance between two cells of one column. A
// neighbour straight up is therefore 2 * kY away, and a neighbour in the next column is kX across
// and kY up or down.
constexpr float kX = HexGridManager::xStep;
constexpr float kY = HexGridManager::yStepHalf;

eng::AudioClip Clip(const char* name) { return eng::AudioClip{name}; }

void AddSprite(GameObject& o, eng::SpritePtr sprite, int order) {
    auto* sr = o.AddComponent<eng::SpriteRenderer>();
    sr->sprite = std::move(sprite);
    sr->sortingOrder = order;
}

// A sprite whose picture or colour the selected skin gives, now and after every change.
void AddSkinSprite(GameObject& o, SpriteTypes role, int order, eng::SpritePtr sprite = nullptr) {
    // With the default null sprite the renderer starts without a picture, and the SkinSprite added
    // next has to supply it. Callers that pass a sprite have a shared shape for the skin to
    // colour.
    AddSprite(o, std::move(sprite), order);
    o.AddComponent<SkinSprite>()->spriteType = role;
}

// Every template. Built once per process; copies share the sprites, and their skin-aware
// components give them the selected skin's look.
struct Assets {
    // Holds the templates through pointers, so the raw pointers kept in the fields below stay
    // valid when this vector grows.
    std::vector<std::unique_ptr<Template>> owned;
    // In the numbered lists, number n sits at index n - 1: faces and colorFaces run from 1 to 9,
    // shadows and connectors from 1 to 10. In groups, index 0 is the line of three and index 1 the
    // star of four.
    std::vector<const Template*> faces, colorFaces, shadows, connectors, groups;
    const Template* bomb = nullptr;
    const Template* boardTile = nullptr;
    const Template* banner = nullptr;
    const Template* points = nullptr;
    const Template* coin = nullptr;

    // The returned pointer is borrowed: the template stays in owned and lives as long as the
    // Assets.
    Template* Make(std::string name) {
        owned.push_back(std::make_unique<Template>());
        owned.back()->name = std::move(name);
        return owned.back().get();
    }

    Assets() {
        auto colorFace = ColorFaceSprite();
        for (int n = 1; n <= 9; ++n) {
            Template* t = Make("Hex" + std::to_string(n));
            // n is captured by value because the function runs when a copy is made, long after
            // this loop has ended.
            t->build = [n](GameObject& o) { AddSkinSprite(o, HexSprite(n), 0); };
            faces.push_back(t);
            Template* c = Make("HexColor" + std::to_string(n));
            c->build = [n, colorFace](GameObject& o) { AddSkinSprite(o, HexColorSprite(n), 0, colorFace); };
            colorFaces.push_back(c);
        }
        // Shadows for 1 to 9, and one for a bomb tile that a resumed game may offer.
        for (int n = 1; n <= 10; ++n) {
            Template* s = Make("HexShadow" + std::to_string(n));
            s->build = [n](GameObject& o) {
                // Order -1 puts the shadow behind the tile faces, which are drawn at 0.
                AddSkinSprite(o, HexShadowSprite(n), -1);
                o.AddComponent<HexShadow>()->hexNumber = n;
            };
            shadows.push_back(s);
        }
        for (int n = 1; n <= 10; ++n) {
            Template* t = Make("Connection" + std::to_string(n));
            t->build = [n](GameObject& o) {
                AddSkinSprite(o, ConnectionSprite(n), 0);
                o.AddComponent<ConnectionController>();
            };
            connectors.push_back(t);
        }
        // The blast picture comes from palette 0 whichever skin is selected, and all bombs share
        // it.
        auto blast = BlastSprite(PaletteOf(0));
        Template* b = Make("Hex9Bomb");
        // The bomb rests at half size, the same 0.5 the blast below starts from, so the swelling
        // begins without a jump.
        b->scale = {0.5f, 0.5f, 0};
        b->build = [blast](GameObject& o) {
            AddSkinSprite(o, SpriteTypes::HexBomb, 0);
            auto* src = o.AddComponent<eng::AudioSource>();
            src->clip = Clip("bomb");
            o.AddComponent<HexBomb>()->boomAppear = Clip("bomb_appear");
            auto* anim = o.AddComponent<eng::Animator>();
            // The blast: a bright flash that swells and fades; the object goes soon after.
            anim->AddState("Explode",
                           eng::AnimClip{0.4f, false,
                                         [blast](GameObject& g, float t) {
                                             // k is the progress from 0 to 1, capped so that a
                                             // late frame cannot overshoot. With a motion amount
                                             // of 1 the scale goes from 0.5 to 0.8; at t = 0.2, k
                                             // is 0.5 and the scale 0.65. With an amount of 0 the
                                             // size stays at 0.5 and just the fade is left.
                                             float k = std::min(t / 0.4f, 1.0f);
                                             float s = 0.5f * (1 + 0.6f * k * eng::MotionPreference::Amount(g.world()));
                                             g.SetLocalScale({s, s, 0});
                                             if (auto* sr = g.GetComponent<eng::SpriteRenderer>()) {
                                                 sr->sprite = blast;
                                                 // Lifts the flash above the tile faces at order 0.
                                                 sr->sortingOrder = 2;
                                                 // The fade starts slowly and ends fast: alpha is
                                                 // 0.75 at half time and 0 at the end.
                                                 sr->color = eng::Color(1, 1, 1, 1 - k * k);
                                             }
                                         },
                                         ""});
            // The blast is also the default state, so the animator has to start disabled: the bomb
            // rests until something enables it.
            anim->SetDefaultState("Explode");
            anim->SetEnabled(false);
        };
        bomb = b;
        Template* tile = Make("Hexagon");
        // The board's tile gets a sound source and a Hex but no sprite of its own, unlike the
        // numbered faces.
        tile->build = [](GameObject& o) {
            auto* src = o.AddComponent<eng::AudioSource>();
            src->clip = Clip("merge");
            o.AddComponent<Hex>()->maxHexSound = Clip("maxhex");
        };
        boardTile = tile;

        // The player's groups. The first tile sits at the group's origin and the others at
        // exact cell offsets: the line runs from lower left to upper right with tile 0 in
        // the middle; the star has tile 0 in the centre with neighbours above, lower right
        // and lower left. Child 0 holds the tiles, child 1 the shadows.
        auto group = [this](const char* name, GroupShape shape, std::vector<Vec2> offsets) {
            Template* g = Make(name);
            g->position = layout::kPad;
            // Stores the shape on the template too, where it can be read without building a copy.
            g->kind = static_cast<int>(shape);
            g->build = [offsets, shape](GameObject& o) {
                o.SetTag("HexGroup");
                auto* hg = o.AddComponent<HexGroup>();
                hg->shape = shape;
                auto* control = o.AddComponent<HexGroupControl>();
                control->rotateSound = Clip("rotate");
                o.AddComponent<eng::AudioSource>()->clip = Clip("land");
                // Created before the shadows object, which is what makes it child 0. Swapping the
                // two would break code that relies on the child order.
                GameObject* hexs = o.world().CreateObject("Hexs", &o);
                for (size_t i = 0; i < offsets.size(); ++i) {
                    GameObject* t = o.world().CreateObject("Hex", hexs);
                    t->SetLocalPosition({offsets[i].x, offsets[i].y, 0});
                    t->AddComponent<eng::AudioSource>()->clip = Clip("merge");
                    t->AddComponent<Hex>()->maxHexSound = Clip("maxhex");
                }
                hg->hexs = hexs;
                GameObject* sh = o.world().CreateObject("Shadows", &o);
                auto* sc = sh->AddComponent<ShadowsController>();
                // The shadows controller needs both the group and the tiles' parent, so it is
                // wired after them, and the control then gets a pointer to it.
                sc->hexGroup = hg;
                sc->hexs = hexs;
                control->shadowsController = sc;
            };
            groups.push_back(g);
        };
        // One cell to the upper right is (kX, kY) and its opposite (-kX, -kY), so the three tiles
        // lie on one straight line through tile 0.
        group("HexGroup3", GroupShape::Line, {{0, 0}, {kX, kY}, {-kX, -kY}});
        // The upper neighbour is in the same column, hence two half steps; the two lower ones are
        // a column away and half a step down.
        group("HexGroup4", GroupShape::Star, {{0, 0}, {0, 2 * kY}, {kX, -kY}, {-kX, -kY}});

        Template* ban = Make("ComboBanner");
        ban->build = [](GameObject& o) {
            auto* text = o.AddComponent<eng::Text>();
            text->fontSize = 96;
            text->shadow = eng::Color(0, 0, 0, 0.55f);
            text->display = true;
            text->size = {900, 140};
            o.AddComponent<SkinText>()->textType = TextTypes::ComboText;
            o.AddComponent<ComboControl>();
        };
        banner = ban;
        Template* pts = Make("MergePoints");
        pts->build = [](GameObject& o) {
            auto* text = o.AddComponent<eng::Text>();
            text->fontSize = 64;
            text->shadow = eng::Color(0, 0, 0, 0.55f);
            text->size = {300, 90};
            o.AddComponent<SkinText>()->textType = TextTypes::ComboText;
            o.AddComponent<PointsFloat>();
        };
        points = pts;
        Template* c = Make("FlyingCoin");
        c->build = [](GameObject& o) {
            auto* img = o.AddComponent<eng::Image>();
            img->shape = eng::Shape::Icon;
            img->icon = "coin";
            img->size = {70, 70};
            // A coin in flight must not catch taps meant for the controls beneath it.
            img->raycastTarget = false;
            o.AddComponent<CoinAnimControl>();
        };
        coin = c;
    }
};

// Built on the first call and kept until the process ends, so template pointers given to the
// managers stay valid across reloads.
const Assets& TheAssets() {
    static const Assets assets;
    return assets;
}

}  // namespace

void BuildScene(eng::World& w) {
    const Assets& a = TheAssets();
    // The source is given the world on each call and captures nothing, so it does not depend on
    // this one. In a world without a skin manager it reports the name of skin 0.
    analytics::SetSkinNameSource([](eng::World& world) {
        SkinManager* m = SkinManager::InstanceIn(world);
        return m ? m->SelectedSkinData().skinName : SkinDataOf(0).skinName;
    });

    auto& cam = w.camera();
    cam.orthographicSize = layout::kCameraSize;
    cam.position = layout::kCamera;
    SkinManager* skins = BuildSkinManager(w);
    // What is not skin-aware yet takes the colours of the skin selected at load.
    const Palette& skin = PaletteOf(w.settings().GetInt(SkinManager::PrefsSelectedSkinIndex, 0));

    // Objects that outlive reloads: the first load's are kept; a reload makes new copies,
    // which see the kept one and go.
    GameObject* keep = w.CreateObject(names::kDontDestroyOnloadObject);
    auto* music = keep->AddComponent<eng::AudioSource>();
    music->clip = Clip("music");
    music->volume = 0.35f;
    music->loop = true;
    keep->AddComponent<DontDestroyOnloadObject>();
    // The facade's copy sets the SDK up and asks for the banner before it goes.
    w.CreateObject("PublishingService")->AddComponent<PublishingService>();
    // After the publishing service, whose ads flag the fit reads.
    skins->gameObject().AddComponent<CameraSizeControl>();

    // ---- board background: the 56 cells
    GameObject* board = w.CreateObject(names::kBoard);
    auto cell = CellSprite();
    // Here y counts half steps. Even columns start at 1 and odd ones at 0, both going up by 2, so
    // a cell exists just where x + y is odd: (0, 1), (0, 3), (1, 0), (1, 2) and so on. That
    // staggers neighbouring columns by kY.
    for (int x = 0; x < HexGridManager::column; ++x)
        for (int y = (x % 2 == 0) ? 1 : 0; y < HexGridManager::row; y += 2) {
            GameObject* c = w.CreateObject(names::kCell, board);
            c->SetPosition({x * kX, y * kY, 0});
            // Order -10 keeps the cells behind the pad at -6, the shadows at -1 and the tiles at
            // 0.
            AddSkinSprite(*c, SpriteTypes::HexGridBg, -10, cell);
        }
    GameObject* pad = w.CreateObject("Rotator");
    // The same point the group templates carry as their position, so a new group appears on the
    // pad.
    pad->SetPosition(layout::kPad);
    pad->AddComponent<RotatorLayout>();
    AddSkinSprite(*pad, SpriteTypes::RotateControl, -6, PadSprite());

    // ---- the canvas and its managers
    GameObject* canvas = w.CreateObject(names::kCanvas);
    canvas->AddComponent<eng::Canvas>();
    canvas->AddComponent<CanvasScalerControl>();
    auto* gm = canvas->AddComponent<GameManager>();
    // The panel manager is looked up when the warning is needed, since it is added to the canvas
    // further down. If there is none, the call does nothing.
    canvas->AddComponent<SocialManager>()->showNoInternetWarning = [&w] {
        if (PanelManager* panels = GameManager::PanelsIn(w)) panels->ShowWarningPanel(WarningTypes::NoInternet);
    };
    auto* score = canvas->AddComponent<ScoreManager>();
    auto* combo = canvas->AddComponent<ComboMananger>();
    combo->comboPrefab = a.banner;
    score->pointsPrefab = a.points;

    auto* panels = canvas->AddComponent<PanelManager>();
    // The context carries the managers made so far, so it comes after them. BuildPanels returns
    // the coin manager that the power-ups and the merge chain use below, and the panels are read
    // from the panel manager after it: the game-over panel may be null, while the HUD, warning and
    // consent panels must exist.
    PanelContext ctx{w, canvas, skin, panels, gm, score};
    CoinManager* coins = BuildPanels(ctx);
    // The game-over screen's social row.
    if (auto* gom = panels->gameOverPanel ? panels->gameOverPanel->GetComponent<GameOverManager>() : nullptr) {
        // The callbacks hold a Ref and test it on each call, so a button pressed after the social
        // manager has gone does nothing.
        eng::Ref<SocialManager> social(canvas->GetComponent<SocialManager>());
        gom->onLeaderboard = [social] {
            if (social) social->ShowLeaderboard();
        };
        gom->onShare = [social] {
            if (social) social->Share();
        };
        gom->onRate = [social] {
            if (social) social->Rate();
        };
        // Fills in the default just when no status source has been set already.
        if (!gom->internetStatus) gom->internetStatus = [] { return InternetChecker::Status(); };
    }
    BuildEconomy(ctx);
    coins->coinPrefab = a.coin;
    GameObject* hud = panels->hudPanel;

    // Needs the HUD and the coin manager, so it follows the panels. The board does not exist yet;
    // ConnectPowerUps joins the two later.
    PowerUpsScene powerUps = BuildPowerUps(w, skin, hud, canvas, coins);
    if (auto* daily = canvas->GetComponent<DailyChallenge>()) daily->powerUpRow = hud->FindChild("Footer");

    gm->surpriseBoxController = powerUps.box;
    gm->onPlay = [&w] { powerups::OfferVideosAgain(w); };
    if (auto* gom = panels->gameOverPanel ? panels->gameOverPanel->GetComponent<GameOverManager>() : nullptr)
        gom->surpriseBoxController = powerUps.box;
    // The warning stays above every popup, the power-ups' own too.
    panels->warningPanel->SetAsLastSibling();
    // The consent question, asked before anything else, above all of them.
    panels->consentPanel->SetAsLastSibling();

    // The strip behind the banner advert, under everything else on the canvas.
    GameObject* strip = w.CreateObject(names::kBannersBackground, canvas);
    auto* stripRect = strip->AddComponent<eng::RectTransform>();
    // Anchored from (0, 0) to (1, 0), the strip spans the canvas along its bottom edge. With a
    // zero size delta it has no height until something sets one.
    stripRect->anchorMin = {0, 0};
    stripRect->anchorMax = {1, 0};
    stripRect->sizeDelta = {0, 0};
    strip->AddComponent<eng::Image>()->color = skin.panel;
    strip->GetComponent<eng::Image>()->raycastTarget = false;
    strip->SetAsFirstSibling();
    // Starts hidden; from here on the background controller has charge of it.
    strip->SetActive(false);
    BackgroundController::Adopt(w, strip);

    // The tutorial's thumb, over the HUD, placed by the launch pad.
    BuildTutorialOverlay(w, hud, pad, skin);

    // ---- board and connectors
    GameObject* connObj = w.CreateObject(names::kConnectionManager);
    auto* conn = connObj->AddComponent<ConnectionManager>();
    conn->connectionsPref = a.connectors;

    GameObject* gridObj = w.CreateObject(names::kHexGridManager);
    auto* grid = gridObj->AddComponent<HexGridManager>();
    grid->hexGroupPrefabs = a.groups;
    grid->hexPrefabs = a.faces;
    grid->hexColorPrefabs = a.colorFaces;
    grid->hexShadowPrefabs = a.shadows;
    grid->hex9Bomb = a.bomb;
    grid->hexagonPrefab = a.boardTile;
    grid->rotator = pad;
    grid->connectionManager = conn;
    // The connection manager and the board manager point at each other, so this half of the link
    // has to wait until the board manager exists.
    conn->hexGridManager = grid;
    // The board manager's duties that pieces/ and resolution/ carry out, on its object.
    grid->spawning = gridObj->AddComponent<GroupSpawner>();
    auto* chain = gridObj->AddComponent<MergeResolution>();
    chain->coinManager = coins;
    grid->resolution = chain;
    // Comes after the board manager has its templates, connectors, spawner and merge chain, so the
    // session is joined to a fully wired board.
    ConnectSession(w, *grid, *score);
    ConnectPowerUps(powerUps, grid, a.boardTile);

    // Runs once the objects above exist, and is given the palette that their fixed colours were
    // taken from.
    FollowSkin(w, skin);
    BuildSdkLook(canvas);
}

}  // namespace ambrel
