// The developer screenshot key: pressing C saves the screen as a PNG into the working directory,
// named from the screen size and the time since start ("1080X1920 1234.png": 12.34 s in). A
// development aid: the key exists only where a keyboard is attached.
#pragma once

#include <string>

#include "engine/reflect/Description.h"
#include "engine/scene/Component.h"

namespace game {

class CapScreenShot : public engine::Component {
public:
    void OnUpdate() override;
    static void Describe(engine::Description<CapScreenShot>& d);

    /// The file name for a screen of width x height pixels `seconds` after start: the whole
    /// hundredths of a second in a float's general text (so from 100,000 s on it reads "1E+07").
    static std::string FileName(int width, int height, float seconds);
};

}  // namespace game
