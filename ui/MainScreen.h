#pragma once
// The hall screen: a press anywhere starts play; the settings button opens
// and closes the settings panel with its animator's "Open" and "Close"
// states, ignoring clicks while a panel animation runs. Showing or hiding
// the screen shows the panel closed at once.
#include <vector>

#include "framework/AnimationEvent.h"
#include "platform/UI.h"
#include "ui/UIScreen.h"

class MainScreen : public UIScreen, public Engine::IPointerDownHandler {
public:
    Engine::Ref<Engine::Animator> SettingAnimator;
    Engine::Ref<AnimationEvent> SettingAnimEvent;
    // The level select (a play aid beside the hall's own flow, behind its switch): the button
    // that opens it, the panel, the node its grid of cells is built under, and its page bar (the
    // buttons to the previous and next page and the label saying which page shows).
    Engine::ObjectRef LevelsButton;
    Engine::ObjectRef LevelPanel;
    Engine::ObjectRef LevelGrid;
    Engine::ObjectRef PreviousPageButton;
    Engine::ObjectRef NextPageButton;
    Engine::ObjectRef PageLabel;
    // The daily stage's button (behind its own switch): plays today's daily stage.
    Engine::ObjectRef DailyButton;

    // Every level reached shows, a page of PageLevels at a time, oldest first.
    static constexpr int PageLevels = 30;
    static constexpr int GridColumns = 5;

    // Opens the grid of the levels reached on the page holding the stored level, each cell
    // "Level_N" with its number, its record (fewest moves, or "-") and, for a record that matched
    // the shortest solution, a mark ("Level_N/Mark"). Closing it (a tap beside the cells) shows
    // the hall again.
    void OpenLevels();
    void CloseLevels();
    bool LevelsOpen() const;
    // Pages of the open grid, from 0; turning past either end stays there.
    int Page() const { return m_page; }
    int PageCount() const;
    void ShowPage(int page);
    void PreviousPage() { ShowPage(m_page - 1); }
    void NextPage() { ShowPage(m_page + 1); }
    // A cell was tapped: the stored level plays as usual, an earlier one is replayed.
    void ChooseLevel(int level);

    // Asks for today's daily stage; the game starts over on it once the frame is done.
    void ClickDaily();
    void ClickSetting();
    void OnPointerDown(const Engine::PointerEventData& e) override;

    bool IsSettingClosed() const { return m_settingClose; }
    bool IsSettingAnimating() const { return m_settingAniming; }

    void LoadFields(Engine::Fields& f) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void CloseAtOnce();
    void ClearGrid();
    std::vector<Engine::ObjectRef> m_cells;
    int m_page = 0;
    void OnSettingAnimFinished();

    bool m_settingClose = true;
    bool m_settingAniming = false;
    AnimationEvent::Callbacks::Id m_finishedId = 0;
};
