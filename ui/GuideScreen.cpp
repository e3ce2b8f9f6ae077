/*
 * Runs one of two tutorial sequences: Awake picks it from the current level, and the handle press
 * and drop calls then drive it. On level 1 no routine runs, and a press only swaps the pictures
 * and moves the hand. On other levels Awake starts a timed routine and keeps its id in
 * m_secondGuideCo, which is non-zero while the sequence runs. After a drop, either that routine or
 * OnHandleRelease ends the sequence, whichever first finds the ropes apart, and whichever does
 * must also zero the id.
 */
#include "ui/GuideScreen.h"

#include "platform/Tweening.h"
#include "puzzle/GamePlay.h"
#include "puzzle/Rope.h"
#include "puzzle/RopeCollisionManager.h"
#include "puzzle/Stage.h"

namespace {
void SetShown(Engine::ObjectRef object, bool shown) {
    if (Engine::GameObject* go = object.Get()) go->SetActive(shown);
}
template <class T>
void SetShown(const Engine::Ref<T>& c, bool shown) {
    if (T* p = c.Get()) p->Object().SetActive(shown);
}
// Copies the anchored position only; the node keeps its own parent and anchors. If either
// reference is empty, the node stays where it is.
void MoveTo(const Engine::Ref<Engine::UINode>& node, const Engine::Ref<Engine::UINode>& point) {
    Engine::UINode* n = node.Get();
    const Engine::UINode* p = point.Get();
    if (n && p) n->AnchoredPosition = p->AnchoredPosition;
}
// A guide picture and the captions drawn on it (its direct children) fade
// together.
void SetOpacity(const Engine::Ref<Engine::UIImage>& image, float a) {
    Engine::UIImage* i = image.Get();
    if (!i) return;
    i->SetOpacity(a);
    for (const Engine::ObjectRef& child : i->GetTransform().Children())
        if (Engine::GameObject* go = child.Get())
            if (auto caption = go->GetComponent<Engine::UIText>()) caption->SetOpacity(a);
}
}  // namespace

// Without a game the level reads as 0, which is not 1, so callers take the path of the later
// guide.
int GuideScreen::CurrentLevel() {
    const GamePlay* game = GamePlay::Instance.Get();
    return game ? game->CurrentLevel : 0;
}

void GuideScreen::Awake() {
    UISingletonScreen<GuideScreen>::Awake();
    // At creation, not on the first frame: a press in the frame after the
    // guide opened must find it set up already.
    if (CurrentLevel() == 1) {
        SetShown(Hand, true);
        SetShown(FirstLeftGuide, true);
        SetShown(FirstRightGuide, false);
        MoveTo(Hand, FirstHandPoint1);
        SetShown(TextImage1, false);
        SetShown(TextImage2, false);
        SetShown(Arrow, false);
        return;
    }
    SetShown(Hand, false);
    SetShown(FirstLeftGuide, false);
    SetShown(FirstRightGuide, false);
    SetShown(TextImage1, true);
    SetShown(TextImage2, true);
    SetShown(Arrow, true);
    // All three images are active from the start and differ only in opacity, so the later fades
    // never have to activate anything. It also lets CardsBottomPx count text 2 while it is still
    // invisible.
    SetOpacity(TextImage1, 1.0f);
    SetOpacity(TextImage2, 0.0f);
    SetOpacity(Arrow, 0.0f);
    m_secondGuideCo = StartRoutine(SecondGuideCo());
}

void GuideScreen::OnDestroy() {
    UISingletonScreen<GuideScreen>::OnDestroy();
    IsDestroyed = true;
}

void GuideScreen::OnHandleClick() {
    if (IsDestroyed) return;
    if (CurrentLevel() != 1) {
        Fade(TextImage1, 0.0f, 0.6f);
        return;
    }
    SetShown(FirstLeftGuide, false);
    SetShown(FirstRightGuide, true);
    MoveTo(Hand, FirstHandPoint2);
}

void GuideScreen::OnHandleRelease() {
    if (IsDestroyed) return;
    // Stays set for the life of the guide. A drop that leaves ropes touching is thus remembered,
    // and the routine can end the sequence later without another drop.
    m_hasReleaseHandle = true;
    if (!HasNoCollding()) return;  // the sequence keeps watching
    // Stop the routine before fading out. After a drop at 1 s, for example, it would otherwise
    // still start the arrow's fade-in at 1.8 s, over the fade-out.
    if (m_secondGuideCo != 0) StopRoutine(m_secondGuideCo);
    m_secondGuideCo = 0;
    FadeOutSecondGuide();
}

bool GuideScreen::HasNoCollding() {
    const GamePlay* game = GamePlay::Instance.Get();
    if (!game) return true;
    const ::Stage* stage = game->Stage.Get();
    if (!stage) return true;
    // The game's own reference comes first; the search through the world is only the fallback when
    // that is empty.
    Engine::Ref<::RopeCollisionManager> tracker = game->RopeCollisionManager;
    if (!tracker) tracker = game->GetWorld().FindComponent<::RopeCollisionManager>();
    // Without a tracker nothing is known to touch.
    if (!tracker) return true;
    for (const auto& rope : stage->Ropes)
        if (tracker->CheckColliding(rope)) return false;
    return true;
}

bool GuideScreen::IsSecondGuideRunning() const { return m_secondGuideCo != 0; }

float GuideScreen::CardsBottomPx() const {
    float bottom = -1.0f;
    // A faded card still counts: the stage is framed once, and must not
    // move under the player when a card fades.
    auto add = [&](const Engine::GameObject* go) {
        if (!go || !go->ActiveInHierarchy()) return;
        if (const auto node = go->GetComponent<Engine::UINode>()) {
            const Engine::UIRect r = node->ScreenRect();
            // A negative value means no card has been counted yet, so the first one is taken as it
            // is. Cards with their lower edges at 900 and 640 give 640.
            if (!r.Empty()) bottom = bottom < 0.0f ? r.Y : std::min(bottom, r.Y);
        }
    };
    add(FirstLeftGuide.Get());
    add(FirstRightGuide.Get());
    if (const Engine::UIImage* i = TextImage1.Get()) add(&i->Object());
    if (const Engine::UIImage* i = TextImage2.Get()) add(&i->Object());
    return bottom;
}

// Text 2 starts to fade in at 0.2 s and the arrow at 1.8 s. The watching loop starts together with
// the arrow's fade, so before 1.8 s only OnHandleRelease can end the sequence.
Engine::Routine GuideScreen::SecondGuideCo() {
    co_await Engine::Seconds(0.2);
    Fade(TextImage2, 1.0f, 1.6f);
    co_await Engine::Seconds(1.6);
    Fade(Arrow, 1.0f, 0.5f);
    while (true) {
        // Until the first drop this costs one flag test a frame. After it, the check over all
        // ropes runs about every 0.1 s, as the wait below is added to the frame's.
        if (m_hasReleaseHandle) {
            if (HasNoCollding()) {
                FadeOutSecondGuide();
                // Cleared here because the routine ends itself: IsSecondGuideRunning turns false
                // and a later drop does not try to stop a finished routine.
                m_secondGuideCo = 0;
                co_return;
            }
            co_await Engine::Seconds(0.1);
        }
        co_await Engine::NextFrame();
    }
}

void GuideScreen::FadeOutSecondGuide() {
    Fade(TextImage2, 0.0f, 0.5f);
    Fade(Arrow, 0.0f, 0.5f);
}

void GuideScreen::Fade(const Engine::Ref<Engine::UIImage>& image, float to, float seconds) {
    Engine::UIImage* i = image.Get();
    if (!i) return;
    const Engine::ObjectRef target = i->ObjectHandle();
    Engine::Tweening::Kill(target);
    const Engine::Ref<Engine::UIImage> handle = image;
    // The tween starts from the opacity read now, so a fade-in cut off at 0.4 fades out from 0.4
    // without a jump. The lambdas hold a reference rather than the raw pointer and cope with an
    // image that is gone.
    Engine::Tweening::To(
        target, [handle] { return handle ? handle->Opacity() : 0.0f; }, [handle](float a) { SetOpacity(handle, a); },
        to, seconds);
}

void GuideScreen::LoadFields(Engine::Fields& f) {
    f.ReadRef("Hand", Hand);
    f.ReadRef("FirstHandPoint1", FirstHandPoint1);
    f.ReadRef("FirstHandPoint2", FirstHandPoint2);
    f.ReadRef("FirstLeftGuide", FirstLeftGuide);
    f.ReadRef("FirstRightGuide", FirstRightGuide);
    f.ReadRef("TextImage1", TextImage1);
    f.ReadRef("TextImage2", TextImage2);
    f.ReadRef("Arrow", Arrow);
}
