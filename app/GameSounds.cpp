/*
 * Turns the state of the game world into sound cues by comparing each frame with the one before.
 * Hear takes a snapshot of handles, ropes, game state, buttons, rods and the ad card, appends a
 * cue for each change it listens for, then keeps the snapshot for the next call. It must therefore
 * run once per frame: a change that comes and goes between two calls is not heard. SoundCueName
 * gives the cues their text names.
 */
#include "app/GameSounds.h"

#include <cmath>

#include "platform/UI.h"
#include "puzzle/GamePlay.h"
#include "puzzle/Rod.h"
#include "puzzle/Rope.h"
#include "puzzle/RopeHandle.h"

namespace App {

const char* SoundCueName(SoundCue cue) {
    switch (cue) {
        case SoundCue::Lift: return "lift";
        case SoundCue::Land1: return "land1";
        case SoundCue::Land2: return "land2";
        case SoundCue::Land3: return "land3";
        case SoundCue::Invalid: return "invalid";
        case SoundCue::MatchRed: return "match_red";
        case SoundCue::MatchBlue: return "match_blue";
        case SoundCue::MatchYellow: return "match_yellow";
        case SoundCue::Win: return "win";
        case SoundCue::Button: return "button";
        case SoundCue::ButtonRelease: return "button_release";
        case SoundCue::Tick: return "tick";
        case SoundCue::Reward: return "reward";
    }
    return "?";
}

namespace {
// Packs index and generation into one number, so index 2, generation 5 becomes 0x200000005. A
// reused index with a new generation is a different key and does not inherit the old object's
// state.
template <class T>
uint64_t Key(const Engine::Ref<T>& ref) {
    return (uint64_t(ref.Id().Index) << 32) | ref.Id().Generation;
}
}  // namespace

// The pitch follows the handle's place in its rod's stack: index 0 gives Land1, 1 gives Land2, 2
// and above Land3. A handle with no rod, or not found in the stack, counts as index 0.
SoundCue GameSounds::LandSound(const RopeHandle& h) {
    int slot = 0;
    if (const Knotwork::Rod* rod = h.Rod.Get()) {
        const auto& stack = rod->Handles();
        for (size_t i = 0; i < stack.size(); ++i)
            if (stack[i].Get() == &h) slot = int(i);
    }
    return slot <= 0 ? SoundCue::Land1 : slot == 1 ? SoundCue::Land2 : SoundCue::Land3;
}

void GameSounds::Hear(Engine::World& world, const Local::HouseAdView& ad, std::vector<SoundCue>& out) {
    // The first call has nothing to compare with, so it only records; otherwise things already
    // under way would sound as if they had just begun.
    const bool first = m_first;
    m_first = false;

    std::map<uint64_t, HandleState> handles;
    for (auto& ref : world.FindComponents<RopeHandle>()) {
        const RopeHandle* h = ref.Get();
        if (!h) continue;
        const uint64_t key = Key(ref);
        HandleState now{h->IsMovingUp, h->IsMovingDown};
        auto it = m_handles.find(key);
        // A handle not seen last frame is silent too, so building a stage makes no noise.
        if (!first && it != m_handles.end()) {
            if (now.MovingUp && !it->second.MovingUp) out.push_back(SoundCue::Lift);
            if (!now.MovingDown && it->second.MovingDown) out.push_back(LandSound(*h));
        }
        handles[key] = now;
    }
    // Replacing the whole map also drops handles that are gone.
    m_handles = std::move(handles);

    std::map<uint64_t, bool> matched;
    for (auto& ref : world.FindComponents<Knotwork::Rope>()) {
        const Knotwork::Rope* r = ref.Get();
        if (!r) continue;
        const uint64_t key = Key(ref);
        auto it = m_matched.find(key);
        if (!first && it != m_matched.end() && r->IsMatched && !it->second) {
            switch (r->RopeColor) {
                case Knotwork::RopeColor::Red: out.push_back(SoundCue::MatchRed); break;
                case Knotwork::RopeColor::Blue: out.push_back(SoundCue::MatchBlue); break;
                case Knotwork::RopeColor::Yellow: out.push_back(SoundCue::MatchYellow); break;
            }
        }
        matched[key] = r->IsMatched;
    }
    m_matched = std::move(matched);

    // Won, not failed: asked of the controller, since matched ropes are switched off and no
    // longer among the scene's live components.
    const GamePlay* gp = GamePlay::Instance.Get();
    const GameState state = gp ? gp->GameState : GameState::Hall;
    // gp needs no null check here: without a controller the state is Hall, never Result.
    if (!first && state == GameState::Result && m_state == GameState::Gaming && gp->IsLevelWon())
        out.push_back(SoundCue::Win);
    m_state = state;

    std::set<uint64_t> pressed;
    for (auto& ref : world.FindComponents<Engine::UIButton>())
        if (ref->IsPressed() && ref->Object().ActiveInHierarchy()) pressed.insert(Key(ref));
    if (!first) {
        // At most one press and one release cue a frame, however many buttons changed. A held
        // button that is deactivated or disappears also counts as released.
        for (uint64_t p : pressed)
            if (!m_pressed.count(p)) {
                out.push_back(SoundCue::Button);
                break;
            }
        for (uint64_t p : m_pressed)
            if (!pressed.count(p)) {
                out.push_back(SoundCue::ButtonRelease);
                break;
            }
    }
    m_pressed = std::move(pressed);

    // A lifted handle over a rod that is full: the refused-drop sound, once as the hover
    // arrives there.
    std::set<uint64_t> full;
    for (auto& ref : world.FindComponents<Knotwork::Rod>())
        if (const Knotwork::Rod* rod = ref.Get(); rod && rod->IsHoveredFull()) full.insert(Key(ref));
    if (!first)
        for (uint64_t k : full)
            if (!m_hoveredFull.count(k)) {
                out.push_back(SoundCue::Invalid);
                break;
            }
    m_hoveredFull = std::move(full);

    // Rounded up, so going from 4.1 to 3.9 seconds moves 5 to 4 and ticks once. The step from 1 to
    // 0 still sounds; a card's first frame does not, as the stored second is then -1.
    const int second = ad.Card == Local::HouseAdCard::None ? -1 : int(std::ceil(ad.SecondsLeft));
    if (!first && ad.Card != Local::HouseAdCard::None && second != m_adSecond && m_adSecond > 0)
        out.push_back(ad.Card == Local::HouseAdCard::Rewarded && ad.RewardEarned && !m_reward ? SoundCue::Reward
                                                                                              : SoundCue::Tick);
    m_adSecond = second;
    m_reward = ad.RewardEarned;
}

}  // namespace App
