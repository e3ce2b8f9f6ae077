/*
 * Copies the camera's rotation unchanged; while no camera can be found, the object keeps its last
 * rotation.
 */
#include "ui/AlignToView.h"

void AlignToView::Update() {
    if (!AlignToCamera) AlignToCamera = Engine::Camera::Main();
    Engine::Camera* camera = AlignToCamera.Get();
    if (!camera) return;
    GetTransform().SetRotation(camera->GetTransform().Rotation());
}

void AlignToView::LoadFields(Engine::Fields& f) { f.ReadRef("AlignToCamera", AlignToCamera); }
