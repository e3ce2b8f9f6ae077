/*
 * Drives the hall: the settings panel, the paged level grid and the presses that start a game. The
 * settings panel is tracked by two flags, one for its target state and one for a running clip, and
 * the clip's end arrives through the AnimationEvent subscription made in Awake. The level grid is
 * not kept between uses: ShowPage destroys the old cells and builds those of one page from the
 * player's stored level and records. Enabling and disabling the screen both reset the panel and
 * the grid, so neither state carries over to the next showing.
 */
#include "ui/MainScreen.h"

#include <algorithm>

#include "framework/PlayAidSettings.h"
#include "player/Game.h"
#include "player/LevelRecords.h"
#include "player/User.h"
#include "puzzle/GamePlay.h"

void MainScreen::Awake() {
    if (AnimationEvent* ev = SettingAnimEvent.Get()) {
        // The callback holds a reference and looks the screen up on each call, so an event that
        // comes after the screen has gone does nothing. The id is kept so that OnDestroy can
        // remove the subscription.
        const Engine::Ref<MainScreen> self = RefTo<MainScreen>();
        m_finishedId = ev->onAnimFinished.Subscribe([self] {
            if (MainScreen* s = self.Get()) s->OnSettingAnimFinished();
        });
    }
}

void MainScreen::OnDestroy() {
    if (AnimationEvent* ev = SettingAnimEvent.Get()) ev->onAnimFinished.Unsubscribe(m_finishedId);
    m_finishedId = 0;
}

void MainScreen::OnEnable() {
    CloseAtOnce();
    // The switches are read at each enable, so the buttons follow the settings as they stand when
    // the hall is shown.
    if (Engine::GameObject* b = LevelsButton.Get()) b->SetActive(PlayAidSettings::Current().LevelSelect);
    if (Engine::GameObject* b = DailyButton.Get()) b->SetActive(PlayAidSettings::Current().Daily);
    CloseLevels();
}
void MainScreen::OnDisable() {
    CloseAtOnce();
    CloseLevels();
}

bool MainScreen::LevelsOpen() const {
    const Engine::GameObject* p = LevelPanel.Get();
    return p && p->ActiveSelf();
}

// Only the cells' root objects are listed; their labels and mark are created as children of them.
// A cell that is already gone is skipped, and the list is emptied either way.
void MainScreen::ClearGrid() {
    for (auto& c : m_cells)
        if (c.Get()) GetWorld().Destroy(c);
    m_cells.clear();
}

void MainScreen::CloseLevels() {
    ClearGrid();
    if (Engine::GameObject* p = LevelPanel.Get()) p->SetActive(false);
}

// Rounds up: 30 levels reached give (30 + 29) / 30 = 1 page, 31 give 2. A stored level below 1
// counts as 1, so there is at least one page and the clamp in ShowPage has a valid range.
int MainScreen::PageCount() const {
    const int reached = std::max(1, GGame::Game::User().LevelNum());
    return (reached + PageLevels - 1) / PageLevels;
}

void MainScreen::OpenLevels() {
    if (!PlayAidSettings::Current().LevelSelect || !LevelPanel.Get() || !LevelGrid.Get()) return;
    // The panel must be active first, because ShowPage returns at once while LevelsOpen is false.
    // The last page is the one that holds the stored level.
    LevelPanel.Get()->SetActive(true);
    ShowPage(PageCount() - 1);
}

void MainScreen::ShowPage(int page) {
    if (!LevelsOpen() || !LevelGrid.Get()) return;
    ClearGrid();
    const int reached = std::max(1, GGame::Game::User().LevelNum());
    const int pages = PageCount();
    // Holding the page in range here is what lets PreviousPage and NextPage pass m_page - 1 or
    // m_page + 1 unchecked. With 37 levels reached, page 1 is the last and shows levels 31 to 37.
    m_page = std::clamp(page, 0, pages - 1);
    const int first = m_page * PageLevels + 1;
    const int last = std::min(reached, first + PageLevels - 1);
    // The page bar shows only what can be done: no way back from the first page, none on from
    // the last, and no bar at all while every level fits on one page.
    if (Engine::GameObject* b = PreviousPageButton.Get()) b->SetActive(m_page > 0);
    if (Engine::GameObject* b = NextPageButton.Get()) b->SetActive(m_page + 1 < pages);
    if (Engine::GameObject* l = PageLabel.Get()) {
        l->SetActive(pages > 1);
        if (auto text = l->GetComponent<Engine::UIText>())
            text->Text = "Levels " + std::to_string(first) + "-" + std::to_string(last) + " (page " +
                         std::to_string(m_page + 1) + " of " + std::to_string(pages) + ")";
    }
    const Engine::Ref<MainScreen> self = RefTo<MainScreen>();
    constexpr float cell = 60.0f, gap = 6.0f;
    for (int level = first; level <= last; ++level) {
        const int k = level - first;
        const auto rec = LevelRecords::Get(level);
        Engine::ObjectRef obj = GetWorld().CreateObject("Level_" + std::to_string(level), LevelGrid);
        Engine::GameObject& o = *obj.Get();
        auto node = o.AddComponent<Engine::UINode>();
        // Anchor and pivot are both the top left corner, so columns grow to the right and rows go
        // down as negative y. With a step of 60 + 6 = 66, the cell with k = 7 is in column 2 of
        // row 1, at (132, -66).
        node->AnchorMin = node->AnchorMax = {0.0f, 1.0f};
        node->Pivot = {0.0f, 1.0f};
        node->SizeDelta = {cell, cell};
        node->AnchoredPosition = {static_cast<float>(k % GridColumns) * (cell + gap),
                                  -static_cast<float>(k / GridColumns) * (cell + gap)};
        auto img = o.AddComponent<Engine::UIImage>();
        img->Sprite = "badge";
        // The stored level (still to win) stands out from the won ones.
        img->Color = level == reached ? glm::vec4(0.30f, 0.52f, 0.86f, 0.95f) : glm::vec4(0.118f, 0.133f, 0.188f, 0.9f);
        auto button = o.AddComponent<Engine::UIButton>();
        // The level is captured by value, so each cell keeps its own number after the loop has
        // moved on.
        button->OnClick.AddListener([self, level] {
            if (MainScreen* s = self.Get()) s->ChooseLevel(level);
        });
        auto text = [&](const char* name, std::string t, int size, float y, glm::vec4 color) {
            Engine::ObjectRef c = GetWorld().CreateObject(name, obj);
            auto n = c.Get()->AddComponent<Engine::UINode>();
            n->AnchorMin = {0.0f, 0.5f};
            n->AnchorMax = {1.0f, 0.5f};
            n->SizeDelta = {0.0f, static_cast<float>(size) + 6.0f};
            n->AnchoredPosition = {0.0f, y};
            auto tx = c.Get()->AddComponent<Engine::UIText>();
            tx->Text = std::move(t);
            tx->FontSize = size;
            tx->Color = color;
            tx->Font = "DejaVuSans-Bold";
        };
        text("Number", std::to_string(level), 20, 9.0f, glm::vec4(1.0f));
        text("Record",
             rec ? std::to_string(rec->FewestMoves) + (rec->FewestMoves == 1 ? " move" : " moves") : std::string("-"),
             11, -14.0f, glm::vec4(0.85f, 0.88f, 0.95f, 1.0f));
        // The mark needs a record that is flagged as shortest; a level without a record shows "-"
        // and no mark.
        if (rec && rec->Shortest) {
            Engine::ObjectRef m = GetWorld().CreateObject("Mark", obj);
            auto n = m.Get()->AddComponent<Engine::UINode>();
            n->AnchorMin = n->AnchorMax = {1.0f, 1.0f};
            n->Pivot = {1.0f, 1.0f};
            n->SizeDelta = {14.0f, 14.0f};
            n->AnchoredPosition = {-4.0f, -4.0f};
            auto mi = m.Get()->AddComponent<Engine::UIImage>();
            mi->Sprite = "pill";
            mi->Color = glm::vec4(1.0f, 0.78f, 0.2f, 1.0f);
            // Keeps the mark from taking taps itself, as it lies over a corner of the cell's
            // button.
            mi->RaycastTarget = false;
        }
        m_cells.push_back(obj);
    }
}

void MainScreen::ChooseLevel(int level) {
    GamePlay* game = GamePlay::Instance.Get();
    // Without a game the grid stays open and the tap has no effect.
    if (!game) return;
    CloseLevels();
    // The stored level's cell plays it the usual way (its win raises it), even mid-replay.
    if (const std::string why = game->Replay(level); !why.empty()) Engine::Log::Info("Level select: " + why);
}

void MainScreen::ClickDaily() {
    // The switch is tested here as well as in OnEnable, so the action does nothing while the
    // feature is off, even if it is called without the button.
    if (!PlayAidSettings::Current().Daily) return;
    if (GamePlay* game = GamePlay::Instance.Get()) game->RequestDaily();
}

void MainScreen::CloseAtOnce() {
    // The end of the closing clip: the panel shows closed with no animation.
    if (Engine::Animator* a = SettingAnimator.Get()) a->Play("Close", 1.0f);
    m_settingClose = true;
    // A clip cut off here may never report its end, so the flag is cleared by hand; left set, it
    // would make ClickSetting ignore every click.
    m_settingAniming = false;
}

void MainScreen::OnSettingAnimFinished() { m_settingAniming = false; }

void MainScreen::ClickSetting() {
    // A click during a clip is dropped, not queued.
    if (m_settingAniming) return;
    Engine::Animator* a = SettingAnimator.Get();
    if (m_settingClose) {
        if (a) a->Play("Open");
        // The flag flips when the clip starts, so IsSettingClosed tells where the panel is
        // heading, not whether the clip is done.
        m_settingClose = false;
    } else {
        if (a) a->Play("Close");
        m_settingClose = true;
    }
    // Without an animator no end would ever clear this and the button would stay dead.
    m_settingAniming = a != nullptr;
}

void MainScreen::OnPointerDown(const Engine::PointerEventData&) {
    if (GamePlay* game = GamePlay::Instance.Get()) game->Play();
}

void MainScreen::LoadFields(Engine::Fields& f) {
    f.ReadRef("SettingAnimator", SettingAnimator);
    f.ReadRef("SettingAnimEvent", SettingAnimEvent);
    f.ReadRef("LevelsButton", LevelsButton);
    f.ReadRef("LevelPanel", LevelPanel);
    f.ReadRef("LevelGrid", LevelGrid);
    f.ReadRef("PreviousPageButton", PreviousPageButton);
    f.ReadRef("NextPageButton", NextPageButton);
    f.ReadRef("PageLabel", PageLabel);
    f.ReadRef("DailyButton", DailyButton);
}
