#include "game/input/input_controller.h"

#include <optional>
#include <string>

#include "engine/camera/camera.h"
#include "engine/physics/physics.h"
#include "engine/platform/log.h"
#include "engine/platform/screen.h"
#include "game/flow/game_manager.h"
#include "game/flow/tags.h"

namespace Korvath {

KORVATH_REGISTER(InputController) {
  t.Field("availableCarUI", &InputController::availableCarUI)
      .Field("reloadUI", &InputController::reloadUI)
      .Field("shownReloadUITime", &InputController::shownReloadUITime)
      .Field("runSupported", &InputController::runSupported)
      .Field("shootingLayers", &InputController::shootingLayers)
      .Op("ShowAvailableCarUI", &InputController::ShowAvailableCarUI)
      .Op("DisappearAvailableCarUI", &InputController::DisappearAvailableCarUI)
      .Op("ShowReloadUI", &InputController::ShowReloadUI)
      .Op("DisableReloadUI", &InputController::DisableReloadUI)
      .Op("StopResume", &InputController::StopResume)
      .Op("PlayerGetInCar", &InputController::PlayerGetInCar)
      .Op("PlayerGetOutCar", &InputController::PlayerGetOutCar);
}

void InputController::Start() { Initialize(); }

// Runs every frame, also while the game is paused: the pause key has to be read to resume. Look
// input read while paused is dropped, so that the view does not swing by it on resume.
void InputController::Update() {
  UpdateVariables();
  if (gameManager && gameManager->IsGameStopped()) {
    horizontalRotationVar = 0;
    verticalRotationVar = 0;
  }
}

void InputController::Initialize() {
  engine::SceneObject* found = engine::Runtime::Get().FindWithTag(Tags::GameManager);
  GameManager* manager = found ? found->GetComponent<GameManager>() : nullptr;
  gameManager = manager;
  if (!manager) engine::log::Error("InputController: no GameManager found in the game.");
}

void InputController::UpdateVariables() { CastAimRay(); }

bool InputController::ReloadPressed() {
  if (!Consume(isReloadPressed)) return false;
  if (isUsedReloadUI) {
    // The player reloads: the prompt goes now, and its pending timed hide must not fire later.
    CancelScheduledCall("DisableReloadUI");
    DisableReloadUI();
  }
  return true;
}

void InputController::ShowAvailableCarUI() { SetShown(availableCarUI, true, "availableCarUI"); }

void InputController::DisappearAvailableCarUI() { SetShown(availableCarUI, false, "availableCarUI"); }

void InputController::ShowReloadUI() {
  SetShown(reloadUI, true, "reloadUI");
  isUsedReloadUI = true;
  ScheduleCall("DisableReloadUI", shownReloadUITime);
}

void InputController::DisableReloadUI() {
  isUsedReloadUI = false;
  SetShown(reloadUI, false, "reloadUI");
}

void InputController::SetShown(const engine::Ref<engine::SceneObject>& target, bool shown, const char* field) {
  if (engine::SceneObject* o = target.get()) {
    if (o->activeSelf() != shown) o->SetActive(shown);
    return;
  }
  // A prompt missing from the scene data is reported once per field; the prompt is simply absent.
  std::string name(field);
  ReportErrorOnce("unset " + name, name + " is not set; the prompt is not shown.");
}

void InputController::CastAimRay() {
  engine::Camera* camera = engine::Camera::main();
  if (!camera) {
    ReportErrorOnce("noCamera", "no main camera found in the game; it aims at nothing.");
    ClearAimHit();
    return;
  }
  // Integer halves: on an odd size the aim point lies half a pixel left of or below the centre.
  const int width = engine::ScreenWidth();
  const int height = engine::ScreenHeight();
  const engine::Vec3 screenCentre{static_cast<float>(width / 2), static_cast<float>(height / 2), 0.0f};
  const engine::Ray ray = camera->ScreenPointToRay(screenCentre);
  // Trigger volumes count: the ladder volumes and the soldiers' hit volumes are what is aimed at.
  const std::optional<engine::RaycastHit> hit =
      engine::Physics::Raycast(ray, engine::kInfinity, shootingLayers, /*hitTriggers=*/true);
  engine::SceneObject* target = hit ? hit->object.get() : nullptr;
  if (!target) {
    ClearAimHit();
    return;
  }
  fireShootAt = hit->point;
  hitObject = target;
  hitObjectTag = target->tag();
  hitObjectName = target->name();
}

void InputController::ClearAimHit() {
  fireShootAt = engine::Vec3{};
  hitObjectTag.clear();
  hitObjectName.clear();
}

}  // namespace Korvath
