/*
 * Pairs each interface component class with the string name it is registered under, then hooks the
 * interface into the input script.
 */
#include "engine/ui/RegisterTypes.h"

#include "engine/reflect/Description.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputHint.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UI.h"

namespace engine::ui {

void RegisterTypes() {
    RegisterComponent<Canvas>("Canvas");
    RegisterComponent<CanvasScaler>("CanvasScaler");
    RegisterComponent<RectTransform>("RectTransform");
    RegisterComponent<Image>("Image");
    RegisterComponent<CanvasGroup>("CanvasGroup");
    RegisterComponent<Button>("Button");
    RegisterComponent<InputHint>("InputHint");
    // The handler looks its button up by object name when the event runs, so no canvas has to
    // exist yet.
    UI::RegisterScriptEvents();
}

}  // namespace engine::ui
