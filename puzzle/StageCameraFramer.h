#pragma once
// Keeps the game camera framed on the stage being played: looking down at
// 58 degrees from the front, far enough back that the stage's board (its
// rods, and room for what their ropes can reach) with a lifted handle's
// height fits the play rect - the screen less the HUD strip at the top and
// the banner at the bottom, with 12 dp kept clear of each - and moved
// sideways so the board sits in the middle of that rect.
//
// A stage is framed once, from its rods and its ropes' lengths, never from
// where the ropes happen to lie: a flailing rope must not make the table
// jump. It is framed again only when the screen changes shape, or once when
// the ropes' lengths first become known (a stage's ropes load a frame or two
// after its rods). The theme's "board" mesh, which the renderer draws as the
// table, is given the board grown to wherever the ropes can lie (TableOf).
#include <glm/glm.hpp>

#include "platform/Engine.h"

class Stage;

class StageCameraFramer : public Engine::Component {
public:
    struct Framing {
        float Pitch = 58.0f;
        float Margin = 1.0f;      // board: world units around the rods
        float RopeReach = 1.0f;   // at most this much more where a rope's length reaches beyond
        float LiftHeight = 2.2f;  // a lifted handle's top, kept inside the frame
        float EdgeInset = 0.5f;   // a dragged handle is let go this far inside the table's edge
        float MinDistance = 7.0f;
        float HudDp = 72.0f, BannerDp = 50.0f, ClearDp = 12.0f;
        // Cards over the top of the play area (the tutorial's): the screen
        // row of their lowest edge, pixels from the bottom; negative: none.
        float CardsBottomPx = -1.0f;
    };
    Framing Settings;

    void LoadFields(Engine::Fields& f) override;
    void FrameNow();
    // Places the camera for a stage (none: the origin). Tests and tools frame
    // their cameras the way the game does through this.
    static void Frame(Engine::Camera& camera, const Stage* stage, const Framing& framing);
    // The board of a stage, min x, min z, max x, max z: the rods' box with
    // the margin, grown to where each rope could reach with its ends on the
    // rods it starts on (an ellipse round those two rods), by at most
    // RopeReach more.
    static glm::vec4 BoardOf(const Stage* stage, const Framing& framing);
    // The table drawn under the stage: the board, grown to wherever a rope can
    // lie once the player has moved its ends (within half the longest rope's
    // length of any rod). It runs on under the HUD and the banner where the
    // board the camera frames does not reach.
    static glm::vec4 TableOf(const Stage* stage, const Framing& framing);
    // Where a dragged handle may go: the table less EdgeInset round it, as far as it shows
    // between the HUD strip (or the cards) and the banner, the play rect's rows, in the plane
    // the handle is dragged in, for a framed camera. The stage's boundary colliders are laid
    // along its edges (LayBounds), so a drag ends where its handle would leave the table or go
    // under a strip.
    static glm::vec4 PlayfieldOf(const Engine::Camera& camera, const Stage& stage, const glm::vec4& table,
                                 const Framing& framing);
    static void LayBounds(Stage& stage, const glm::vec4& field);
    const glm::vec4& Board() const { return m_board; }
    const glm::vec4& Playfield() const { return m_playfield; }
    const glm::vec4& Table() const { return m_table; }

protected:
    void Update() override;

private:
    Engine::SlotId m_framedStage;
    int m_screenW = 0, m_screenH = 0;
    bool m_lengthsKnown = false;
    float m_cardsBottom = -1.0f;
    glm::vec4 m_board{-3.0f, -3.0f, 3.0f, 3.0f};
    glm::vec4 m_table{-3.0f, -3.0f, 3.0f, 3.0f};
    glm::vec4 m_playfield{-3.0f, -3.0f, 3.0f, 3.0f};
    struct PlayRect {
        glm::vec2 Lo, Hi;  // pixels, origin bottom left
    };
    static PlayRect PlayRectOf(const Framing& framing);
    void PublishBoard();
};
