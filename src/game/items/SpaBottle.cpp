/*
 * Keeps a fill fraction and writes it to a material as a level between two bounds. The material is
 * bound on the first call that finds a renderer; until then calls still add to the fraction.
 */
#include "game/items/SpaBottle.h"

#include <algorithm>

#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/flow/GameManager.h"

namespace game {
using namespace engine;

void SpaBottle::OnCreate() { Fill(0.0f); }

float SpaBottle::Fill(float incVal) {
    fillVal = std::clamp(fillVal + incVal, 0.0f, 1.0f);
    if (!oilMat && oilMeshRen) {
        // Without a manager's oil material the renderer keeps its own, and the level still shows.
        if (GameManager::instance && GameManager::instance->oilMat)
            oilMeshRen->SetSharedMaterial(0, GameManager::instance->oilMat);
        // Taken after the manager's material is set, so the copy is made from that one.
        oilMat = oilMeshRen->material(0);
    }
    // With bounds 0.2 and 0.8, a fill of 0.5 writes 0.5.
    if (oilMat) oilMat->SetFloat("_FillAmount", minCreamVal + (maxCreamVal - minCreamVal) * fillVal);
    return fillVal;
}

void SpaBottle::Describe(Description<SpaBottle>& d) {
    d.Field("minCreamVal", &SpaBottle::minCreamVal);
    d.Field("maxCreamVal", &SpaBottle::maxCreamVal);
    d.Field("oilMeshRen", &SpaBottle::oilMeshRen);
    d.State("oilMat", &SpaBottle::oilMat);
    d.State("fillVal", &SpaBottle::fillVal);
}

}  // namespace game
