/*
 * Forwards pointer events to the gameplay controller, looking it up anew for each one, so no
 * pointer to a replaced controller is kept.
 */
#include "ui/TouchPad.h"

#include "puzzle/GamePlay.h"

void TouchPad::OnPointerDown(const Engine::PointerEventData& e) {
    if (GamePlay* game = GamePlay::Instance.Get()) game->OnPointerDown(e);
}

void TouchPad::OnPointerUp(const Engine::PointerEventData& e) {
    if (GamePlay* game = GamePlay::Instance.Get()) game->OnPointerUp(e);
}

void TouchPad::OnDrag(const Engine::PointerEventData& e) {
    if (GamePlay* game = GamePlay::Instance.Get()) game->OnDrag(e);
}
