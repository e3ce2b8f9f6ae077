#pragma once
// The tutorial overlay, opened by the UI manager on level 1 and on the
// second guide level.
//   Level 1: a pointing hand at a first point with the left picture; once
//   the player lifts a handle, the right picture and the hand at the second
//   point.
//   Other levels: text 1 shown, then after 0.2 s text 2 fades in (1.6 s) and
//   the arrow (0.5 s). Lifting a handle fades text 1 out; once a handle has
//   been dropped and no rope touches another, text 2 and the arrow fade out.
// Calls that reach a guide that has been torn down do nothing.
#include "platform/UI.h"
#include "ui/UISingletonScreen.h"

class GuideScreen : public UISingletonScreen<GuideScreen> {
public:
    // Set by the controller each time it shows a guide; nothing reads it.
    static inline bool IsEnterGame = false;

    Engine::Ref<Engine::UINode> Hand;
    Engine::Ref<Engine::UINode> FirstHandPoint1;
    Engine::Ref<Engine::UINode> FirstHandPoint2;
    Engine::ObjectRef FirstLeftGuide;
    Engine::ObjectRef FirstRightGuide;
    Engine::Ref<Engine::UIImage> TextImage1;
    Engine::Ref<Engine::UIImage> TextImage2;
    Engine::Ref<Engine::UIImage> Arrow;
    bool IsDestroyed = false;

    // A press lifted a handle.
    void OnHandleClick();
    // A dragged handle was dropped onto a rod.
    void OnHandleRelease();
    // No rope of the current stage touches another (true without a stage).
    static bool HasNoCollding();

    bool HasReleasedHandle() const { return m_hasReleaseHandle; }
    // The lowest screen row (pixels, origin bottom left) of the guide's cards
    // shown this level; negative without any. The stage is framed below it.
    float CardsBottomPx() const;
    bool IsSecondGuideRunning() const;

    void LoadFields(Engine::Fields& f) override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    Engine::Routine SecondGuideCo();
    static int CurrentLevel();
    // Fades an image's opacity (and its captions') to `to`; a fade still running on it ends first,
    // so a fade-out is never undone by the fade-in it interrupted.
    static void Fade(const Engine::Ref<Engine::UIImage>& image, float to, float seconds);
    void FadeOutSecondGuide();

    bool m_hasReleaseHandle = false;
    Engine::RoutineId m_secondGuideCo = 0;
};
